// The achievement and analytics bridges: the calls reach the installed services, and Instance is the
// manager enabled last until it is destroyed.
#include <gtest/gtest.h>

#include "platform/engine/scene_object.h"
#include "platform/sdk/achievements.h"
#include "platform/sdk/analytics.h"
#include "services/achievements/lodestar_achievement_manager.h"
#include "services/analytics/tally_ga.h"
#include "support/engine_fixture.h"

namespace {

using keelson::engine::SceneObject;

class BridgesTest : public keelson::testing::EngineTest {
 protected:
  void SetUp() override {
    keelson::sdk::AchievementService::Install(achievements_);
    keelson::sdk::AnalyticsService::Install(analytics_);
  }
  void TearDown() override {
    keelson::sdk::AchievementService::Install(std::make_shared<keelson::sdk::AchievementSimulator>());
    keelson::sdk::AnalyticsService::Install(std::make_shared<keelson::sdk::AnalyticsSimulator>());
  }
  std::shared_ptr<keelson::sdk::AchievementSimulator> achievements_ =
      std::make_shared<keelson::sdk::AchievementSimulator>();
  std::shared_ptr<keelson::sdk::AnalyticsSimulator> analytics_ = std::make_shared<keelson::sdk::AnalyticsSimulator>();
};

TEST_F(BridgesTest, InstanceIsTheManagerEnabledLastUntilItIsDestroyed) {
  auto& first = SceneObject::Create("first").AddComponent<LodestarAchievementManager>();
  SceneObject& secondObject = SceneObject::Create("second");
  auto& second = secondObject.AddComponent<LodestarAchievementManager>();
  EXPECT_EQ(LodestarAchievementManager::Instance.Get(), &second);
  second.SetEnabled(false);
  first.SetEnabled(false);
  first.SetEnabled(true);
  EXPECT_EQ(LodestarAchievementManager::Instance.Get(), &first);
  LodestarAchievementManager::Instance = keelson::engine::HandleOf(second);
  secondObject.DestroyImmediate();
  EXPECT_EQ(LodestarAchievementManager::Instance.Get(), nullptr);  // never a dangling manager
}

TEST_F(BridgesTest, CallsReachTheServicesAndThePlatformHasNotStarted) {
  auto& manager = SceneObject::Create("achievements").AddComponent<LodestarAchievementManager>();
  manager.UnlockAchievement("ACH_HARBOUR");
  manager.UnlockAchievement("");
  EXPECT_EQ(achievements_->Asked(), (std::vector<std::string>{"ACH_HARBOUR", ""}));
  EXPECT_FALSE(LodestarManager::Initialized());
  achievements_->started = true;
  EXPECT_TRUE(LodestarManager::Initialized());

  Tally::TallyGA::StartWithAppKeyAndChannelId("key", "store");
  Tally::TallyGA::SetLogEnabled(false);
  Tally::TallyGA::ProfileSignIn("player");
  Tally::TallyGA::Event("race");
  Tally::TallyGA::Event("race", "finished");
  EXPECT_EQ(analytics_->Calls(),
            (std::vector<std::string>{"StartWithAppKeyAndChannelId(key, store)", "SetLogEnabled(false)",
                                      "ProfileSignIn(player)", "Event(race)", "Event(race, finished)"}));
}

}  // namespace
