/*
 * Carries reward-video requests to the ad SDK and brings its events back to the script. A load
 * makes a LoadListener and a show an InteractionListener; their events are posted through OnMain,
 * so the shared flag, the loaded ad and the callback are touched on the main thread alone. The
 * cached event sets the flag that ShowRewardAd needs, and Report calls whichever callback is
 * installed when the posted step runs, not the one that was there when the request began.
 */
#include "services/ads/ad_function_script.h"

#include <exception>

#include "platform/engine/engine_log.h"
#include "platform/engine/main_thread.h"

using keelson::engine::EngineLog;
using keelson::engine::MainThread;

namespace {

constexpr const char* kPrefix = "<Engine Log>...";

void LogLine(const std::string& text) { EngineLog::Info(kPrefix + text); }

// The SDK's thread to the main thread: `step` runs there with the listener kept alive.
template <class Listener, class Step>
void OnMain(const std::shared_ptr<Listener>& listener, Step step) {
  // The posted lambda owns both the listener and the step, so neither depends on the SDK's call
  // still being under way. It is mutable so that a step can move out what it captured, as the
  // ad-loaded step does.
  MainThread::Post([listener, step = std::move(step)]() mutable { step(*listener); });
}

std::string CodeAndMessage(int code, const std::string& message) {
  return " code : " + std::to_string(code) + " message : " + message;
}

}  // namespace

// Events of one load. The driver is held weakly, so a pending load does not keep a dropped driver
// alive. Only an error or the cached event reaches the script; the other two are logged.
class AdFunctionScript::LoadListener final : public keelson::sdk::RewardVideoLoadListener,
                                             public std::enable_shared_from_this<LoadListener> {
 public:
  explicit LoadListener(std::weak_ptr<AdFunctionScript> driver) : driver_(std::move(driver)) {}

  void OnError(int code, const std::string& message) override {
    OnMain(shared_from_this(), [code, message](LoadListener&) {
      const std::string text =
          "OnRewardVideoAdLoadError-- code : " + std::to_string(code) + "--message : " + message;
      EngineLog::Error(kPrefix + text);
      Report(false, text);
    });
  }
  void OnRewardVideoAdLoad(std::shared_ptr<keelson::sdk::RewardVideoAd> ad) override {
    OnMain(shared_from_this(), [ad = std::move(ad)](LoadListener& self) mutable {
      // When the driver is gone, the ad is simply released together with this step.
      if (auto driver = self.driver_.lock()) driver->mttRewardVideoAd = std::move(ad);
      LogLine("OnRewardVideoAdLoad");
    });
  }
  void OnRewardVideoCached() override {
    OnMain(shared_from_this(), [](LoadListener&) {
      // Set before the report, so a callback that shows the video at once passes the check in
      // ShowExpressRewardAd.
      rewardVideoAdLoadSuccess = true;
      Report(true, std::string(kPrefix) + "OnRewardVideoCached");
    });
  }
  void OnWaterfallFillFailed() override {
    OnMain(shared_from_this(), [](LoadListener&) { LogLine("OnWaterfallRewardFillFailed"); });
  }

 private:
  std::weak_ptr<AdFunctionScript> driver_;
};

// Events of one show. Verification only stores its verdict; closing the ad is what reports it.
class AdFunctionScript::InteractionListener final : public keelson::sdk::RewardAdInteractionListener,
                                                    public std::enable_shared_from_this<InteractionListener> {
 public:
  // Starts false, so an ad closed without a verified reward reports failure. Each show has its own
  // listener, so no verdict carries over.
  bool rewardVerify = false;  // main thread

  void OnAdShow() override { Log("expressRewardAd show"); }
  void OnAdVideoBarClick() override { Log("expressRewardAd bar click"); }
  void OnVideoComplete() override { Log("expressRewardAd complete"); }
  void OnSkippedVideo() override { Log("expressRewardAd skipped"); }
  void OnVideoError() override { Log("expressRewardAd video error"); }
  void OnAdShowFailed(int code, const std::string& message) override {
    Log("expressRewardAd show failed" + CodeAndMessage(code, message));
  }
  void OnRenderFail() override { Log("expressRewardAd render fail"); }
  void OnRewardVerify(bool verified) override {
    OnMain(shared_from_this(), [verified](InteractionListener& self) {
      self.rewardVerify = verified;
      EngineLog::Info(std::string("verify:") + (verified ? "true" : "false"));
    });
  }
  void OnRewardVerifyFailed(int code, const std::string& message) override {
    Log("expressRewardAd reward verify failed" + CodeAndMessage(code, message));
  }
  void OnAdClose() override {
    OnMain(shared_from_this(), [](InteractionListener& self) {
      rewardVideoAdLoadSuccess = false;
      Report(self.rewardVerify, std::string(kPrefix) + "expressRewardAd close");
    });
  }

 private:
  // Log lines keep their place among the events that act.
  void Log(std::string text) {
    OnMain(shared_from_this(), [text = std::move(text)](InteractionListener&) { LogLine(text); });
  }
};

AdFunctionScript::AdFunctionScript() : configuration_(keelson::sdk::AdAccount::Settings()) {
  keelson::sdk::AdSdk::Current().Init(configuration_);
}

void AdFunctionScript::LoadRewardAd(const std::string& unitID, bool getExpress) {
  keelson::sdk::RewardVideoRequest request;
  request.codeId = unitID;
  request.imageAcceptedWidth = 640;
  request.imageAcceptedHeight = 1386;
  request.rewardName = "OceanBadge";
  request.rewardAmount = 1;
  request.userId = "user123";
  request.mediaExtra = "media_extra";
  request.expressIfSupported = getExpress;
  keelson::sdk::AdSdk::Current().LoadRewardVideoAd(request, std::make_shared<LoadListener>(weak_from_this()));
}

void AdFunctionScript::ShowRewardAd() {
  // Both tests are needed: the ad belongs to this driver, while the flag is shared and may have
  // been set by another driver's load.
  if (mttRewardVideoAd && rewardVideoAdLoadSuccess) {
    mttRewardVideoAd->Show(std::make_shared<InteractionListener>(), RewardSceneType);
    // One load serves one show: a second request is refused until another load has been cached.
    rewardVideoAdLoadSuccess = false;
  } else {
    LogLine("请先加载广告或等广告加载完成");
  }
}

void AdFunctionScript::Report(bool isSucceed, const std::string& msg) {
  // A copy: the callback may start a load or a show, which replaces callBack while it runs.
  const AdController::resultCallBack callback = callBack;
  // With no callback installed the outcome is dropped silently.
  if (!callback) return;
  try {
    callback(isSucceed, msg);
  } catch (const std::exception& e) {
    EngineLog::Error("AdFunctionScript: the ad result callback failed (" + msg + "): " + e.what());
  }
}
