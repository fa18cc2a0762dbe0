// keelson author as a designer runs it: a scene file in, the changed scene file out.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

constexpr const char* kHarbour = R"({"objects": [
  {"name": "Map", "components": [{"type": "AreaMap", "fields": {"areaBase": {"ref": "base"},
    "areaParent": {"ref": "areas"}, "pointParent": {"ref": "points"}}}]},
  {"id": "base", "name": "Base", "children": [
    {"name": "west", "position": [0, 0, 2], "components": [{"type": "BoxCollider2D"}]},
    {"name": "east", "position": [1, 0, 0], "components": [{"type": "BoxCollider2D"}]}]},
  {"id": "areas", "name": "Areas"},
  {"id": "points", "name": "Points"}]})";

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class AuthorCommand : public ::testing::Test {
 protected:
  AuthorCommand() { std::ofstream(scene_) << kHarbour; }
  Outcome Author(const std::string& words) {
    return RunProgram(std::string(KEELSON_HOST) + " author " + Quoted(scene_.string()) + " " + words);
  }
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
  EXPECT_EQ(objects[0]["components"][0]["fields"]["id"], 6);
  EXPECT_EQ(objects[3]["children"].size(), 6u);  // two touching boxes share two of their eight corners
  const auto& areas = objects[2]["children"];
  ASSERT_EQ(areas.size(), 2u);
  for (const auto& area : areas) {
    ASSERT_EQ(area["components"].size(), 1u) << area.dump();
    EXPECT_EQ(area["components"][0]["type"], "PolygonCollider2D");
    // Both areas follow the moved shared corner (0.75, 0.5).
    const auto& position = area["position"];
    bool found = false;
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
  for (const Case& c : {Case{"area-to-point move-point point9 1 2", "no point named 'point9'", 1},
                        Case{"move-point point1 east 2", "move-point wants numbers for X and Y, not 'east'", 2},
                        Case{"sail", "unknown author command 'sail'", 2}}) {
    const Outcome run = Author(c.words);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.words;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    EXPECT_EQ(Read(scene_), kHarbour);
  }
  const Outcome help = RunProgram(std::string(KEELSON_HOST) + " author --help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"copy-area", "area-to-point", "point-to-area", "move-point NAME X Y", "--out"})
    EXPECT_NE(help.output.find(command), std::string::npos) << command;
}

}  // namespace
}  // namespace keelson::testing
