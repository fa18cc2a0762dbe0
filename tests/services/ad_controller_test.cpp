// The ad bridge against the simulator: what it asks the SDK, the thread its events arrive on, and an
// event that reaches a script function whose environment a restart disposed.
#include "services/ads/ad_controller.h"

#include <gtest/gtest.h>

#include <thread>

#include "js_test_support.h"
#include "platform/engine/main_thread.h"
#include "platform/sdk/ad_sdk.h"
#include "services/ads/ad_function_script.h"
#include "services/bindings.h"

namespace {

using keelson::engine::MainThread;
using keelson::sdk::AdSimulator;

class AdBridgeTest : public keelson::js::testing::ScriptTest {
 protected:
  void SetUp() override {
    AdSimulator::Settings settings;
    settings.eventInterval = std::chrono::milliseconds(1);
    simulator_ = std::make_shared<AdSimulator>(settings);
    keelson::sdk::AdSdk::Install(simulator_);
  }
  void TearDown() override {
    AdFunctionScript::callBack = {};
    AdFunctionScript::rewardVideoAdLoadSuccess = false;
    keelson::sdk::AdSdk::Install(std::make_shared<AdSimulator>());
  }
  // Drains the main thread until `done`, for at most 5 s.
  static bool DrainUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      MainThread::DrainAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::shared_ptr<AdSimulator> simulator_;
};

TEST_F(AdBridgeTest, AsksTheSdkWithTheAccountAndTheRequestValues) {
  keelson::sdk::AdAccount& account = keelson::sdk::AdAccount::Settings();
  ASSERT_EQ(account.slotIds.size(), 7u);
  AdController ad;
  EXPECT_EQ(ad.AndroidSlotID[2], account.slotIds[2]);
  for (const std::string& slot : ad.IosSlotID) EXPECT_EQ(slot, "");
  ad.InitTarn_SDK();
  ad.LoadExpressRewardAd({}, 3);
  ASSERT_EQ(simulator_->Initializations().size(), 1u);
  EXPECT_EQ(simulator_->Initializations()[0].appId, account.appId);
  EXPECT_EQ(simulator_->Initializations()[0].appName, account.appName);
  ASSERT_EQ(simulator_->Requests().size(), 1u);
  const keelson::sdk::RewardVideoRequest r = simulator_->Requests()[0];
  EXPECT_EQ(r.codeId, account.slotIds[2]);
  EXPECT_EQ(r.imageAcceptedWidth, 640);
  EXPECT_EQ(r.imageAcceptedHeight, 1386);
  EXPECT_EQ(r.rewardName, "OceanBadge");
  EXPECT_EQ(r.rewardAmount, 1);
  EXPECT_EQ(r.userId, "user123");
  EXPECT_EQ(r.mediaExtra, "media_extra");
  EXPECT_TRUE(r.expressIfSupported);
}

TEST_F(AdBridgeTest, EventsFromTheSimulatorsThreadReachTheCallbackOnTheMainThread) {
  AdController ad;
  ad.InitTarn_SDK();
  std::vector<std::string> heard;
  bool onMain = true;
  const auto callback = [&](bool ok, std::string msg) {
    onMain = onMain && MainThread::IsCurrent();
    heard.push_back((ok ? "true " : "false ") + msg);
  };
  ad.LoadExpressRewardAd(callback, 1);
  // The simulator answers from its own thread, but nothing arrives until the main thread drains.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(heard.empty());
  ASSERT_TRUE(DrainUntil([&] { return heard.size() == 1; }));
  ad.ShowExpressRewardAd(callback);
  ASSERT_TRUE(DrainUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (std::vector<std::string>{"true <Engine Log>...OnRewardVideoCached",
                                             "true <Engine Log>...expressRewardAd close"}));
  EXPECT_TRUE(onMain);
  EXPECT_NE(simulator_->ThreadId(), std::this_thread::get_id());
}

TEST_F(AdBridgeTest, AnEventForAFunctionOfADisposedEnvironmentIsLoggedAndGoesNoFurther) {
  Start([](keelson::js::TypeRegistry& r) { keelson::services::RegisterServicesTypes(r); });
  Eval(
      "globalThis.ad = new native.AdController(); ad.InitTarn_SDK();"
      "ad.LoadExpressRewardAd((ok, msg) => { globalThis.heard = msg; }, 1);");
  env->Dispose();  // the script restarts before the video is cached
  ASSERT_TRUE(DrainUntil([] { return AdFunctionScript::rewardVideoAdLoadSuccess; }));
  bool logged = false;
  for (const auto& m : log.OfType(keelson::engine::LogType::Error))
    logged = logged || m.message.starts_with(
                           "AdFunctionScript: the ad result callback failed (<Engine Log>...OnRewardVideoCached): ");
  EXPECT_TRUE(logged);
}

}  // namespace
