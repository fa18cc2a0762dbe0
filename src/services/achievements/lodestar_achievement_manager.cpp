/*
 * Passes unlock requests and the question whether the platform has started to the achievement
 * service, looked up anew at each call.
 */
#include "services/achievements/lodestar_achievement_manager.h"

#include "platform/sdk/achievements.h"

void LodestarAchievementManager::OnEnable() { Instance = keelson::engine::HandleOf(*this); }

void LodestarAchievementManager::UnlockAchievement(const std::string& pchName) {
  keelson::sdk::AchievementService::Current().UnlockAchievement(pchName);
}

bool LodestarManager::Initialized() { return keelson::sdk::AchievementService::Current().Started(); }
