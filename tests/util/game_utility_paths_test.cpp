/*
 * Pins down the string, platform and counting helpers of GameUtility, mostly through small tables
 * of inputs and expected results. The asset path tests change the engine's data path and the
 * platform test its editor flag. Both settings belong to the whole process, so the old value is
 * put back before the next test runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/application.h"
#include "util/game_utility.h"

namespace {

using keelson::engine::Application;

TEST(GameUtility, SlashConversions) {
  EXPECT_EQ(GameUtility::FormatToEnginePath("C:\\game\\Assets\\a.png"), "C:/game/Assets/a.png");
  EXPECT_EQ(GameUtility::FormatToEnginePath("mixed/a\\b"), "mixed/a/b");
  EXPECT_EQ(GameUtility::FormatToSysFilePath("C:/game/Assets/a.png"), "C:\\game\\Assets\\a.png");
  EXPECT_EQ(GameUtility::FormatToSysFilePath(""), "");
}

TEST(GameUtility, FileExtension) {
  // The extension runs from the last dot of the last path part, in lower case: a.tar.GZ gives .gz.
  // Either kind of slash ends a folder name, so the dot in dir.d is ignored, and a dot with
  // nothing after it gives no extension.
  const struct {
    const char* path;
    const char* extension;
  } cases[] = {
      {"a/B.PNG", ".png"},    {"icon.png", ".png"},
      {"noext", ""},          {"dir.d/file", ""},
      {"dir.d\\file", ""},    {"file.", ""},
      {".bashrc", ".bashrc"}, {"C:\\x\\y.Txt", ".txt"},
      {"a.tar.GZ", ".gz"},    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GameUtility::GetFileExtension(c.path), c.extension) << c.path;
}

class GameUtilityDataPath : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Application::DataPath(); }
  void TearDown() override { Application::SetDataPath(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST_F(GameUtilityDataPath, FullPathToAssetPath) {
  // The data folder must give the same answers with and without a closing slash. Its last part,
  // Assets, becomes the start of the result.
  for (const char* dataPath : {"/game/Assets", "/game/Assets/"}) {
    Application::SetDataPath(dataPath);
    const struct {
      const char* full;
      std::optional<std::string> asset;
    } cases[] = {
        {"/game/Assets/tex/a.png", "Assets/tex/a.png"},
        {"\\game\\Assets\\tex\\a.png", "Assets/tex/a.png"},
        {"/game/Assets", "Assets"},
        {"/game/Assets/sub/game/Assets/b", "Assets/sub/game/Assets/b"},  // a repeat inside is kept
        {"/game/AssetsOld/a.png", std::nullopt},                         // only a whole folder counts
        {"/other/a.png", std::nullopt},
        {"game/Assets/a.png", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
      EXPECT_EQ(GameUtility::FullPathToAssetPath(c.full), c.asset) << dataPath << " " << c.full;
  }
}

TEST_F(GameUtilityDataPath, FullPathToAssetPathWithoutDataFolder) {
  Application::SetDataPath("");
  EXPECT_EQ(GameUtility::FullPathToAssetPath("/game/Assets/a.png"), std::nullopt);
}

TEST(GameUtility, PlatformNames) {
  // No fixture guards this flag, so it is saved and restored by hand. EXPECT does not leave the
  // test on a failure, so the restoring line is still reached.
  const bool wasEditor = Application::IsEditor();
  Application::SetEditor(false);
  EXPECT_EQ(GameUtility::GetPlatform(), "LinuxPlayer");
  Application::SetEditor(true);
  EXPECT_EQ(GameUtility::GetPlatform(), "LinuxEditor");
  Application::SetEditor(wasEditor);
  EXPECT_FALSE(GameUtility::IsMobile());
}

TEST(GameUtility, ArrayNum) {
  const std::vector<int>* none = nullptr;
  const std::vector<int> three{1, 2, 3};
  const std::vector<uint8_t> empty;
  EXPECT_EQ(GameUtility::GetArrayNum(none), 0);
  EXPECT_EQ(GameUtility::GetArrayNum(&three), 3);
  EXPECT_EQ(GameUtility::GetArrayNum(&empty), 0);
}

}  // namespace
