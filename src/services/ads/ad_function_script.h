#pragma once
// AdFunctionScript: the reward-video driver between AdController and the ad SDK. The SDK's events
// come on its own threads; the driver's listeners hand each one to the main thread, where it changes
// the process-wide state and calls the process-wide callback. A callback that fails there (a script
// error, or a function of a script environment disposed by a restart) is logged and goes no further.
#include <memory>
#include <string>

#include "platform/sdk/ad_account.h"
#include "platform/sdk/ad_sdk.h"
#include "services/ads/ad_controller.h"

class AdFunctionScript : public std::enable_shared_from_this<AdFunctionScript> {
 public:
  // Shared by every AdController; main thread only.
  static inline AdController::resultCallBack callBack;
  static inline bool rewardVideoAdLoadSuccess = false;

  static constexpr int RewardSceneType = 10;  // the SDK's scene type: rewards at the end of a game

  // Records the account's configuration and initializes the SDK with it.
  AdFunctionScript();

  void LoadRewardAd(const std::string& unitID, bool getExpress);
  void ShowRewardAd();

  const keelson::sdk::AdAccount& Configuration() const { return configuration_; }
  // Calls the process-wide callback; a failure is logged, not thrown.
  static void Report(bool isSucceed, const std::string& msg);

 private:
  class LoadListener;
  class InteractionListener;

  keelson::sdk::AdAccount configuration_;
  std::shared_ptr<keelson::sdk::RewardVideoAd> mttRewardVideoAd;
};
