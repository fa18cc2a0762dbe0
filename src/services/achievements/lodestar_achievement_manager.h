#pragma once
// LodestarAchievementManager: the gaming platform's achievements for the script. The component
// enabled last is Instance; disabling it does not change that, and a destroyed one reads as null.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"

class LodestarAchievementManager : public keelson::engine::Component {
 public:
  static inline keelson::engine::Handle<LodestarAchievementManager> Instance;

  // Hands the identifier to the platform's achievement service.
  void UnlockAchievement(const std::string& pchName);

 protected:
  void OnEnable() override;
};

// LodestarManager: the gaming platform's own start. Initialized is whether the platform has started.
class LodestarManager : public keelson::engine::Component {
 public:
  static bool Initialized();
};
