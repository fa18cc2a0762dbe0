#pragma once
// AdController: the script's handle on rewarded videos. InitTarn_SDK makes the reward-video driver;
// LoadExpressRewardAd loads a video for one of the account's seven slots (1 to 7); ShowExpressRewardAd
// shows the loaded one. Every outcome reaches the script through one callback (isSucceed, msg), and
// only the most recent caller's: the driver's callback is process-wide. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>

class AdFunctionScript;

class AdController {
 public:
  using resultCallBack = std::function<void(bool isSucceed, std::string msg)>;
  static constexpr int SlotCount = 7;

  std::shared_ptr<AdFunctionScript> adFunc;
  std::array<std::string, SlotCount> AndroidSlotID;
  std::array<std::string, SlotCount> IosSlotID;

  // The account's slot identifiers for Android; none for iOS.
  AdController();

  void InitTarn_SDK();
  // Throws std::out_of_range for a slot outside 1 to 7, before anything changes.
  void LoadExpressRewardAd(resultCallBack callback, int slotIndex);
  void ShowExpressRewardAd(resultCallBack callback);

  static constexpr const char* NotInitializedMessage = "the ad SDK is not initialised: call InitTarn_SDK first";
  static constexpr const char* NotLoadedMessage = "ad has not been loaded before";
};
