// keelson-content build packs a UI package's loose images into atlas textures of the built content.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/assets/bundle.h"
#include "platform/assets/signed_catalog.h"
#include "platform/render/png_file.h"
#include "platform/ui/package_description.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "ui_test_support.h"

namespace keelson::ui {
namespace {

namespace fs = std::filesystem;
using keelson::testing::RunProgram;

// Runs the content tool as a separate program on a small source folder and checks what it ships or
// why it refuses. The fixture's constructor makes a key in the temporary folder; a test then
// writes files under "src" and calls Build, which signs with that key and writes to "out". Results
// are read from the exit code, the printed output and the built catalog and bundle. The writing
// helpers create missing folders, so files can be laid down in any order.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

void WriteImage(const fs::path& file, int w, int h) {
  fs::create_directories(file.parent_path());
  // The bytes are all 200, as these tests look at names and places and not at pixels.
  render::WritePng(file, w, h, std::vector<uint8_t>(size_t(w) * h * 4, 200));
}

// The arguments are joined on as they are, without quotes.
std::string Tool(const std::string& arguments) { return std::string(KEELSON_CONTENT_TOOL) + " " + arguments; }

class ContentToolAtlases : public ::testing::Test {
 protected:
  // temp_ is a member, so the folder exists before this body runs. An ASSERT cannot be used in a
  // constructor because it returns from the function.
  ContentToolAtlases() { EXPECT_EQ(RunProgram(Tool("keygen " + (temp_ / "k").string())).exitCode, 0); }
  keelson::testing::Outcome Build() {
    return RunProgram(Tool("build " + (temp_ / "src").string() + " " + (temp_ / "out").string() + " --key " +
                           (temp_ / "k").string()));
  }
  keelson::testing::TempDir temp_;
};

TEST_F(ContentToolAtlases, LooseImagesOfAPackageShipInOneAtlasAndTheSourceStaysAsItWas) {
  const std::string description = R"({"id": "tool0001", "name": "Tool", "items": [
    {"id": "img001", "type": "image", "name": "a", "file": "a.png"},
    {"id": "img002", "type": "image", "name": "b", "file": "icons/b.png"}]})";
  Write(temp_ / "src/ui/tool.json", description);
  WriteImage(temp_ / "src/ui/a.png", 10, 10);
  WriteImage(temp_ / "src/ui/icons/b.png", 6, 4);
  WriteImage(temp_ / "src/sprites/boat.png", 4, 4);               // no package's: shipped as it is
  Write(temp_ / "src/config/list.json", R"({"items": [1, 2]})");  // not a package
  const auto outcome = Build();
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("packed 2 images of ui/tool.json into 1 atlas textures"), std::string::npos)
      << outcome.output;

  const auto catalog = assets::SignedCatalog::ReadFolder(temp_ / "out").catalog;
  std::set<std::string> paths;
  for (const auto& asset : catalog.assets) paths.insert(asset.path);
  // Comparing the whole set also proves that ui/a.png and ui/icons/b.png are no longer shipped on
  // their own.
  EXPECT_EQ(paths, (std::set<std::string>{"config/list.json", "sprites/boat.png", "ui/tool.json",
                                          "ui/tool_atlas0.png"}));
  assets::BundleReader ui(temp_ / "out/bundles/ui.zip");
  const std::string shipped = ui.ReadText("ui/tool.json");
  const PackageDescription d = ParsePackageDescription(testing::Bytes(shipped));
  EXPECT_EQ(d.Find("img001")->atlas, "atl000");
  EXPECT_EQ(d.Find("img002")->atlas, "atl000");
  // The description names the texture relative to its own folder, while the bundle below holds it
  // under "ui/".
  EXPECT_EQ(d.Find("atl000")->file, "tool_atlas0.png");
  const std::vector<uint8_t> png = ui.Read("ui/tool_atlas0.png");
  // A PNG's signature alone is 8 bytes, so there must be something after it.
  EXPECT_GT(png.size(), 8u);
  // The source folder is not touched.
  std::ifstream in(temp_ / "src/ui/tool.json");
  // The atlas references belong in the built copy; the source text must match what was written to
  // the last character.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), description);
  EXPECT_TRUE(fs::exists(temp_ / "src/ui/a.png"));
}

TEST_F(ContentToolAtlases, APackageWhoseImagesCannotBePackedFailsTheBuildNamingTheItem) {
  struct Case {
    std::string description;
    std::string error;
    std::string fifo = {};  // made in src/ui before the build: a FIFO named as an image
  };
  // From src/ui, "../../k" leads to the key the fixture made, so that case is refused for where
  // the path leads and not for a missing file. The third package has no images at all: its
  // component holds itself, and the build must fail on that too.
  const Case cases[] = {
      {R"({"id": "tool0002", "name": "Gone", "items": [{"id": "img009", "type": "image", "name": "x",
          "file": "missing.png"}]})",
       "UI package tool0002 (Gone): item img009: its image cannot be packed"},
      {R"({"id": "tool0003", "name": "Out", "items": [{"id": "img008", "type": "image", "name": "x",
          "file": "../../k"}]})",
       "UI package tool0003 (Out): item img008: its image cannot be packed: ../../k lies outside the content "
       "folder"},
      {R"({"id": "tool0004", "name": "Self", "items": [{"id": "cmp001", "type": "component", "name": "c",
          "children": [{"name": "me", "type": "component", "src": "cmp001"}]}]})",
       "UI package tool0004 (Self): item cmp001"},
      {R"({"id": "tool0005", "name": "Pipe", "items": [{"id": "img007", "type": "image", "name": "x",
          "file": "pipe.png"}]})",
       "UI package tool0005 (Pipe): item img007: its image cannot be packed: cannot read the image '" +
           (temp_ / "src/ui/pipe.png").string() + "': it is not a regular file",
       "pipe.png"},
  };
  for (const auto& c : cases) {
    // Clears the package and the FIFO of the case before, so that the build meets one bad package
    // at a time.
    fs::remove_all(temp_ / "src");
    Write(temp_ / "src/ui/bad.json", c.description);
    if (!c.fifo.empty()) {
      // Comes after Write, which creates src/ui. Opening a FIFO to read waits for a writer, so a
      // tool that did not look at the file's type first would hang here instead of failing.
      ASSERT_EQ(::mkfifo((temp_ / "src/ui" / c.fifo).c_str(), 0600), 0);
    }
    const auto outcome = Build();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.error), std::string::npos) << outcome.output;
    // "out" is shared by the cases, so a catalog left by any of them would show from then on.
    EXPECT_FALSE(fs::exists(temp_ / "out/catalog.json")) << c.error;
  }
}

}  // namespace
}  // namespace keelson::ui
