// The game start: the player's identifier, the play-time-limit service's answers, the script's report.
#include "shell/boot/game_launch.h"

#include <gtest/gtest.h>

#include "boot_fixture.h"
#include "content/resource_manager.h"
#include "platform/engine/device.h"
#include "platform/engine/preferences.h"
#include "shell/boot/launch_page.h"
#include "shell/boot/ui_notice_win.h"

namespace {

using keelson::engine::Preferences;
using keelson::testing::BootTest;
using keelson::sdk::PlayTimeLimitService;
using keelson::sdk::PlayTimeLimitSimulator;

// The play-time-limit service and the preferences are process-wide, so the fixture puts its own in
// place before a test and takes them out again afterwards. The game's content is a single script
// that logs one line.
class GameLaunchTest : public BootTest {
 protected:
  void SetUp() override {
    BootTest::SetUp();
    // The store lies in the test's own folder, so an identifier saved by one test is not found by
    // the next.
    Preferences::UseStore(temp_ / "preferences.db");
    Write("game/bundle.js", "native.Engine.Debug.Log('the game started');\n");
    StartContent(temp_ / "game");
    // The test keeps a share of the simulator, to read what the game start told it and to send
    // answers of its own.
    PlayTimeLimitService::Install(service_);
  }
  void TearDown() override {
    // A fresh simulator takes the place of the test's one, so its counts and player do not reach a
    // later test.
    PlayTimeLimitService::Install(std::make_shared<PlayTimeLimitSimulator>());
    Preferences::Close();
    BootTest::TearDown();
  }
  GameLaunch& Start() {
    GameLaunch& launch = *GameLaunch::Instance();
    launch.StartGame();
    WaitUntilStarted(launch);
    return launch;
  }
  // ASSERT_TRUE needs a function that returns void, which is why the wait is kept apart from
  // Start.
  void WaitUntilStarted(GameLaunch& launch) {
    ASSERT_TRUE(
        keelson::testing::FramesUntil([&] { Frames(1); }, [&] { return launch.LastStart().IsDone(); }));
    EXPECT_FALSE(launch.LastStart().IsFaulted());
  }

  std::shared_ptr<PlayTimeLimitSimulator> service_ = std::make_shared<PlayTimeLimitSimulator>();
};

// A preset identifier wins over a stored one, a stored one over a new one. The preset is used for
// this start but not saved: with "someone-else" stored and "preset-player" preset, the store still
// says "someone-else" afterwards.
TEST_F(GameLaunchTest, ThePlayerIdentifierIsMadeOnceStoredAndReadBack) {
  const struct {
    const char* what;
    const char* stored;       // before the start; null: nothing
    const char* preset;       // playerIdentifier before the start
    bool made;                // a new identifier from the device and the time
    const char* storedAfter;  // null: the one used
  } cases[] = {
      {"first run", nullptr, "", true, nullptr},
      {"second run", "kept-player", "", false, nullptr},
      {"preset", "someone-else", "preset-player", false, "someone-else"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Preferences::DeleteAll();
    if (c.stored) Preferences::SetString(GameLaunch::kPlayerIdentifierKey, c.stored);
    GameLaunch& launch = *GameLaunch::Instance();
    // The instance may carry the identifier of the case before, so it is set each time, to empty
    // where nothing is preset.
    launch.playerIdentifier = c.preset;
    launch.StartGame();
    // Read before any frame has run: the identifier must be settled within the call to StartGame
    // itself.
    const std::string used = launch.playerIdentifier;
    // Only the front can be compared, since the rest depends on the time; rfind with position 0
    // tests for a prefix.
    if (c.made)
      EXPECT_EQ(used.rfind(keelson::engine::Device::UniqueIdentifier(), 0), 0u) << used;
    else
      EXPECT_EQ(used, *c.preset ? c.preset : c.stored);
    EXPECT_EQ(Preferences::GetString(GameLaunch::kPlayerIdentifierKey), c.storedAfter ? c.storedAfter : used);
    EXPECT_EQ(service_->Initialized().gameIdentifier, "keelsondemo0000001");
    // The start is still running here and would otherwise reach into the next case.
    WaitUntilStarted(launch);
  }
}

TEST_F(GameLaunchTest, TheServiceAnswersLaterAndOnlyItsTwoCodesChangeAnything) {
  GameLaunch& launch = Start();
  EXPECT_FALSE(launch.isAntiAddition);
  EXPECT_FALSE(launch.CheckAntiAddiction());  // asked, not answered yet
  EXPECT_EQ(service_->LastPlayer(), launch.playerIdentifier);
  // The answer arrives while frames run, so the flag turns true only now. The next check can then
  // return true at once, yet it still counts as another entry.
  Frames(2);
  EXPECT_TRUE(launch.isAntiAddition);
  EXPECT_EQ(service_->Entered(), 1);
  EXPECT_TRUE(launch.CheckAntiAddiction());
  Frames(2);
  EXPECT_EQ(service_->Entered(), 2);  // every allowed start enters the game

  const struct {
    int code;
    bool newIdentifier;
  } answers[] = {{1001, true}, {42, false}, {0, false}};
  // Code 1001 replaces the identifier and stores the new one; 42 and 0 leave it as it was. None of
  // the three takes back the permission already given.
  for (const auto& a : answers) {
    SCOPED_TRACE(a.code);
    const std::string before = launch.playerIdentifier;
    const int starts = service_->Starts(), entered = service_->Entered();
    service_->Send(a.code);
    Frames(2);
    EXPECT_EQ(launch.playerIdentifier != before, a.newIdentifier);
    EXPECT_EQ(Preferences::GetString(GameLaunch::kPlayerIdentifierKey), launch.playerIdentifier);
    EXPECT_EQ(service_->Starts(), starts);  // the service is not asked again
    EXPECT_EQ(service_->Entered(), entered);
    EXPECT_TRUE(launch.isAntiAddition);
  }
}

TEST_F(GameLaunchTest, TheScriptsReportHidesTheLaunchPageItFindsAndMakesNone) {
  GameLaunch& launch = Start();
  launch.JsLuanchFinish();
  // The report looks for an existing page and must not create one just to hide it.
  EXPECT_EQ(LaunchPage::Existing(), nullptr);
  EXPECT_EQ(service_->Starts(), 1);

  // With the page of the launch scene: its view goes a second later, the page stays.
  PanelObject<UINoticeWin>("UINoticeWin", UINoticeWin::URL);
  LaunchPage& page = PanelObject<LaunchPage>("LaunchPage", LaunchPage::URL);
  Frames(1);
  ASSERT_TRUE(keelson::testing::FramesUntil([&] { Frames(1); }, [&] { return page.Boot().IsDone(); }));
  // The page's boot starts the game again, so LastStart is now a different task from the one Start
  // waited for.
  WaitUntilStarted(launch);
  launch.JsLuanchFinish();
  Frames(30);  // half a second
  EXPECT_TRUE(page.MainView()->Visible());
  // 30 and 40 frames make 70, a little over a second at 60 frames a second, which is past the
  // delay.
  Frames(40);
  EXPECT_FALSE(page.MainView()->Visible());
  EXPECT_EQ(LaunchPage::Existing(), &page);
}

TEST_F(GameLaunchTest, TheTextureReleaseIsInstalledOnceHoweverOftenTheStartRuns) {
  auto& registry = keelson::ui::PackageRegistry::Main();
  Keelson::ResourceManager::init();
  const size_t once = registry.CustomDestroyCount();
  // With a count of zero the comparison below would hold even if nothing were ever installed.
  ASSERT_GE(once, 1u);
  Start();
  Start();
  Keelson::ResourceManager::init();
  EXPECT_EQ(registry.CustomDestroyCount(), once);
  EXPECT_FALSE(registry.UnloadContentOnRemove());
}

}  // namespace
