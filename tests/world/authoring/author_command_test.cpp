// keelson author as a designer runs it: a scene file in, the changed scene file out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "picture_compare.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

// Two unit boxes meet at x 0.5. The tests index the top-level objects by this order: 0 is the map,
// 1 the sources, 2 the working areas and 3 the points. The working areas start empty, so a run
// needs copy-area before area-to-point has shapes to read.
constexpr const char* kHarbour = R"({"objects": [
  {"name": "Map", "components": [{"type": "AreaMap", "fields": {"areaBase": {"ref": "base"},
    "areaParent": {"ref": "areas"}, "pointParent": {"ref": "points"}}}]},
  {"id": "base", "name": "Base", "children": [
    {"name": "west", "position": [0, 0, 2], "components": [{"type": "BoxCollider2D"}]},
    {"name": "east", "position": [1, 0, 0], "components": [{"type": "BoxCollider2D"}]}]},
  {"id": "areas", "name": "Areas"},
  {"id": "points", "name": "Points"}]})";

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison or a JSON parse error.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program runs as a separate process, so a test sees just its exit code, its output and the
// files it leaves behind.
class AuthorCommand : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // program starts.
  AuthorCommand() { std::ofstream(scene_) << kHarbour; }
  Outcome Author(const std::string& words) {
    return RunProgram(std::string(KEELSON_HOST) + " author " + Quoted(scene_.string()) + " " + words);
  }
  // Declared before the two paths because members are initialised in declaration order and both
  // are built from it.
  TempDir temp_;
  std::filesystem::path scene_ = temp_.Path() / "harbour.scene", out_ = temp_.Path() / "changed.scene";
};

TEST_F(AuthorCommand, CopiesAreasMakesPointsMovesOneAndWritesTheChangedScene) {
  const Outcome run =
      Author("copy-area area-to-point move-point point1 0.75 0.5 point-to-area --out " + Quoted(out_.string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Read(scene_), kHarbour);  // --out: the scene itself is left alone
  const auto saved = nlohmann::json::parse(Read(out_));
  const auto& objects = saved["objects"];
  ASSERT_EQ(objects.size(), 4u);
  // The map's id field is saved with the scene and holds the last point id given out.
  EXPECT_EQ(objects[0]["components"][0]["fields"]["id"], 6);
  EXPECT_EQ(objects[3]["children"].size(), 6u);  // two touching boxes share two of their eight corners
  const auto& areas = objects[2]["children"];
  ASSERT_EQ(areas.size(), 2u);
  for (const auto& area : areas) {
    // One component means the copied box collider was replaced by the polygon, not joined by it.
    ASSERT_EQ(area["components"].size(), 1u) << area.dump();
    EXPECT_EQ(area["components"][0]["type"], "PolygonCollider2D");
    // Both areas follow the moved shared corner (0.75, 0.5).
    const auto& position = area["position"];
    bool found = false;
    // The points are stored relative to the area's position. A small tolerance is allowed because
    // the numbers have passed through JSON text.
    for (const auto& p : area["components"][0]["fields"]["points"])
      found |= std::abs(p[0].get<double>() + position[0].get<double>() - 0.75) < 1e-6 &&
               std::abs(p[1].get<double>() + position[1].get<double>() - 0.5) < 1e-6;
    EXPECT_TRUE(found) << area.dump();
  }
}

TEST_F(AuthorCommand, AFailingCommandNamesWhatIsWrongAndLeavesTheSceneAlone) {
  struct Case {
    std::string words, error;
    int exitCode;
  };
  // Exit code 2 marks a command line that cannot be understood, and 1 a command that was
  // understood but failed on this scene. The second row asks for point1 before any point exists
  // and still gets the complaint about 'east', so the numbers are checked before the point is
  // looked up.
  for (const Case& c : {Case{"area-to-point move-point point9 1 2", "no point named 'point9'", 1},
                        Case{"move-point point1 east 2", "move-point wants numbers for X and Y, not 'east'", 2},
                        Case{"sail", "unknown author command 'sail'", 2},
                        Case{"area-to-point gizmos", "gizmos needs OUT.png", 2}}) {
    const Outcome run = Author(c.words);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.words;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    // No row passes --out, so this comparison would also catch a scene written back in place,
    // including after an area-to-point that had already succeeded.
    EXPECT_EQ(Read(scene_), kHarbour);
  }
  const Outcome help = RunProgram(std::string(KEELSON_HOST) + " author --help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"copy-area", "area-to-point", "point-to-area", "move-point NAME X Y", "gizmos OUT.png",
                              "export-map TILEMAP [GROUP] OUT.png", "--out", "--content", "--size"})
    EXPECT_NE(help.output.find(command), std::string::npos) << command;
}

// The demo's harbour names sprites and a skeleton: they are loaded from the content and written back
// by the same references.
TEST_F(AuthorCommand, TheHarbourSceneWithItsAssetsMakesItsAreaPointsAndTheResultRebuilds) {
  const std::string demo = KEELSON_DEMO_CONTENT;
  const std::filesystem::path harbour = demo + "/harbour.scene", copy = temp_.Path() / "copy.scene";
  const std::string text = Read(harbour);
  std::ofstream(copy) << text;
  struct Case {
    std::string scene, words;
  };
  // The first row runs the scene where it sits among its assets. The second runs a copy from the
  // temporary folder, away from those assets, so it names the content folder with --content.
  for (const Case& c : {Case{harbour.string(), ""}, Case{copy.string(), " --content " + Quoted(demo)}}) {
    const Outcome run = RunProgram(std::string(KEELSON_HOST) + " author " + Quoted(c.scene) + " area-to-point" +
                                   c.words + " --out " + Quoted(out_.string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The input must stay byte for byte the same; for the first row it is the demo's own file.
    EXPECT_EQ(Read(c.scene), text);
    const auto saved = nlohmann::json::parse(Read(out_)), original = nlohmann::json::parse(text);
    // Looks among the top-level objects only, so a name used by a nested child is not found.
    const auto named = [](const nlohmann::json& scene, const std::string& name) {
      for (const auto& object : scene["objects"])
        if (object["name"] == name) return object;
      return nlohmann::json();
    };
    const nlohmann::json keeper = named(saved, "Keeper")["components"][0]["fields"];
    const nlohmann::json given = named(original, "Keeper")["components"][0]["fields"];
    EXPECT_EQ(keeper["skeletonData"], given["skeletonData"]);
    EXPECT_EQ(keeper["images"], given["images"]);
    // The basin and its approach share two of their eight corners.
    EXPECT_EQ(named(saved, "Area Points")["children"].size(), 6u);
    EXPECT_EQ(named(saved, "Area Map")["components"][0]["fields"]["id"], 6);
  }
  // What was written builds again, its assets found by the references it keeps.
  const std::filesystem::path again = temp_.Path() / "again.scene";
  const Outcome rebuilt = RunProgram(std::string(KEELSON_HOST) + " author " + Quoted(out_.string()) +
                                     " area-to-point --out " + Quoted(again.string()));
  ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.output;
  // The input already holds six points and the id 6 from the run before. An equal result means the
  // points were replaced rather than added to, and the numbering started again.
  EXPECT_EQ(nlohmann::json::parse(Read(again)), nlohmann::json::parse(Read(out_)));
}

TEST_F(AuthorCommand, GizmosDrawTheOutlinesOverTheSceneToAPicture) {
  auto scene = nlohmann::json::parse(kHarbour);
  // An orthographic size of 2 shows 4 units over the 32 pixels of height, or 8 pixels per unit, on
  // black. The shared edge at x 0.5 therefore falls at pixel 16 + 4 = 20, and the middle of the
  // west box at pixel 16, four pixels clear of its sides.
  scene["objects"].push_back(nlohmann::json::parse(R"({"name": "Camera", "position": [0, 0, -10],
    "components": [{"type": "Camera", "fields": {"orthographicSize": 2, "backgroundColor": [0, 0, 0]}}]})"));
  // Replaces the scene the constructor wrote, so the run below loads the version with a camera.
  std::ofstream(scene_) << scene.dump();
  const std::filesystem::path picture = temp_.Path() / "gizmos.png";
  const Outcome run = Author("copy-area area-to-point gizmos " + Quoted(picture.string()) + " --size 32x32 --out " +
                             Quoted(out_.string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(nlohmann::json::parse(Read(out_))["objects"][3]["children"].size(), 6u);  // written before the frame
  const render::Image frame = render::ReadPng(picture);
  ASSERT_EQ(frame.width, 32);
  ASSERT_EQ(frame.height, 32);
  // Four bytes per pixel, row after row, with red first.
  const auto red = [&](int x, int y) { return frame.rgba[(size_t(y) * 32 + x) * 4]; };
  EXPECT_GT(red(20, 16), 200) << "the shared edge at x 0.5";
  EXPECT_LT(red(16, 16), 20) << "inside the west box";
  const std::filesystem::path golden = std::filesystem::path(KEELSON_GOLDEN_DIR) / "author_gizmos.png";
  // With the variable set, the new picture overwrites the stored one before the comparison, so
  // that run compares the picture with itself.
  if (std::getenv("KEELSON_UPDATE_GOLDEN")) std::filesystem::copy_file(picture, golden,
                                                                       std::filesystem::copy_options::overwrite_existing);
  const auto difference = host::ComparePictures(frame, render::ReadPng(golden), {});
  EXPECT_TRUE(difference.Within({})) << difference.differingPixels << " pixels differ from " << golden;

  // The scene on disk still has no points here, because the run above saved to another file.
  // Drawing must succeed even so.
  const Outcome alone = Author("gizmos " + Quoted(picture.string()) + " --size 32x32");
  EXPECT_EQ(alone.exitCode, 0) << alone.output;
  EXPECT_EQ(Read(scene_), scene.dump());  // a picture alone writes no scene
}

// A tile map of 10 x 5 cells away from the camera, its top-left cell red: its preview, 3 pixels a cell.
TEST_F(AuthorCommand, ExportMapDrawsTheTileMapByItsCellsAndNamesWhatIsMissing) {
  // A cell entry of four numbers is x, y, width and height; one of two numbers is a single cell.
  // The blue blocks cover 9 x 5 and 1 x 4 cells, and the red cell at (0, 4) completes the 50. Row
  // 4 is the top one, since y grows upwards.
  const std::string scene = R"({"objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Chart", "position": [40, 20, 0], "components": [{"type": "TileMapGroup"}], "children": [
      {"name": "Sea", "components": [{"type": "TileLayer", "fields": {"tiles": [
        {"color": [0, 0, 1, 1], "cells": [[1, 0, 9, 5], [0, 0, 1, 4]]}, {"color": [1, 0, 0, 1], "cells": [[0, 4]]}]}}]}]}]})";
  std::ofstream(scene_) << scene;
  const std::filesystem::path picture = temp_.Path() / "chart.png";
  // The group name is optional. The trailing space belongs to the word so that leaving it out does
  // not disturb the rest of the command line.
  for (const std::string group : {"", "Chart "}) {
    const Outcome run = Author("export-map Sea " + group + Quoted(picture.string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const render::Image chart = render::ReadPng(picture);
    ASSERT_EQ(chart.width, 30);
    ASSERT_EQ(chart.height, 15);
    const auto at = [&](int x, int y) { return &chart.rgba[(size_t(y) * 30 + x) * 4]; };
    // Pixels near the middle of their cells are read: at 3 pixels a cell, (1, 1) is in the first
    // cell, (4, 1) in the second and (28, 13) in the last cell of the bottom row.
    EXPECT_EQ(at(1, 1)[0], 255) << "the top-left cell is red";
    EXPECT_EQ(at(4, 1)[2], 255) << "its neighbour blue";
    EXPECT_EQ(at(28, 13)[2], 255);
  }
  EXPECT_EQ(Read(scene_), scene);  // a picture alone writes no scene
  // Camera is a real object in this scene, so these rows separate a name that is not found from an
  // object that lacks the needed component. The last row has too few words.
  for (const auto& [words, error] : std::vector<std::pair<std::string, std::string>>{
           {"export-map Reef out.png", "no object named 'Reef'"},
           {"export-map Camera out.png", "the object 'Camera' has no TileLayer"},
           {"export-map Sea Camera out.png", "the object 'Camera' has no TileMapGroup"},
           {"export-map Sea", "export-map needs TILEMAP [GROUP] OUT.png"}}) {
    const Outcome run = Author(words);
    EXPECT_NE(run.exitCode, 0) << words;
    EXPECT_NE(run.output.find(error), std::string::npos) << run.output;
  }
}

TEST_F(AuthorCommand, AnAssetTheContentDoesNotHoldIsNamedAndTheSceneLeftAlone) {
  const std::string scene = R"({"objects": [{"name": "Map", "components": [{"type": "AreaMap"},
    {"type": "SpriteRenderer", "fields": {"sprite": {"asset": "sprites/reef.png", "type": "sprite"}}}]}]})";
  std::ofstream(scene_) << scene;
  // The content folder is given and exists, so the failure is about the one sprite. The command
  // has no --out, which makes the unchanged scene file below a real check.
  const Outcome run = Author(std::string("copy-area --content ") + Quoted(KEELSON_DEMO_CONTENT));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("sprites/reef.png"), std::string::npos) << run.output;
  EXPECT_EQ(Read(scene_), scene);
}

}  // namespace
}  // namespace keelson::testing
