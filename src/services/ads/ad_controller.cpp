/*
 * Checks each script request before the reward-video driver sees it. InitTarn_SDK has to run
 * first, then a load, then a show once that load has reported success. A request that comes too
 * early answers its own callback at once and leaves the shared AdFunctionScript::callBack as it
 * was; an accepted one replaces it before calling the driver.
 */
#include "services/ads/ad_controller.h"

#include <stdexcept>

#include "platform/engine/engine_log.h"
#include "platform/sdk/ad_account.h"
#include "services/ads/ad_function_script.h"

using keelson::engine::EngineLog;

AdController::AdController() {
  const auto& slots = keelson::sdk::AdAccount::Settings().slotIds;
  // The shorter list sets the end: with 3 configured identifiers, slots 4 to 7 stay empty strings.
  for (size_t i = 0; i < AndroidSlotID.size() && i < slots.size(); ++i) AndroidSlotID[i] = slots[i];
}

void AdController::InitTarn_SDK() {
  EngineLog::Info("AdController InitTarn_SDK");
  adFunc = std::make_shared<AdFunctionScript>();
}

void AdController::LoadExpressRewardAd(resultCallBack callback, int slotIndex) {
  if (slotIndex < 1 || slotIndex > SlotCount)
    throw std::out_of_range("AdController.LoadExpressRewardAd: slotIndex " + std::to_string(slotIndex) +
                            " is outside 1 to " + std::to_string(SlotCount));
  const std::string& slot = AndroidSlotID[slotIndex - 1];
  if (!adFunc) {
    // Without a driver no event would ever come: the caller hears so now, and a load of another
    // controller keeps its callback.
    EngineLog::Error(std::string("AdController LoadExpressRewardAd: ") + NotInitializedMessage);
    if (callback) callback(false, NotInitializedMessage);
    return;
  }
  AdFunctionScript::callBack = std::move(callback);
  adFunc->LoadRewardAd(slot, true);
  EngineLog::Info("AdController LoadExpressRewardAd");
}

void AdController::ShowExpressRewardAd(resultCallBack callback) {
  if (!AdFunctionScript::rewardVideoAdLoadSuccess) {
    EngineLog::Error("请先加载广告");
    if (callback) callback(false, NotLoadedMessage);
    return;
  }
  // The loaded flag is process-wide, so it can be true through another controller while this one
  // has no driver.
  if (!adFunc) {
    EngineLog::Error(std::string("AdController ShowExpressRewardAd: ") + NotInitializedMessage);
    if (callback) callback(false, NotInitializedMessage);
    return;
  }
  AdFunctionScript::callBack = std::move(callback);
  adFunc->ShowRewardAd();
  EngineLog::Info("AdController ShowExpressRewardAd");
}
