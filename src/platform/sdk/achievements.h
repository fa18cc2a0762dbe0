#pragma once
// The desktop gaming platform's achievements, as the host reaches them: whether the platform has
// started, and unlocking an achievement by its identifier. Fire and forget: the platform answers
// nothing the game waits for.
//
// This build has no platform of its own: AchievementSimulator stands in for it. It has started when
// its setting says so (not, unless changed), unlocks nothing and keeps the identifiers it was asked
// to unlock, for tests. Main thread only.
#include <string>
#include <vector>

#include "platform/sdk/installed_service.h"

namespace keelson::sdk {

class AchievementSimulator;

class AchievementService : public InstalledService<AchievementService, AchievementSimulator> {
 public:
  virtual ~AchievementService() = default;
  virtual bool Started() const = 0;
  virtual void UnlockAchievement(const std::string& name) = 0;
};

class AchievementSimulator final : public AchievementService {
 public:
  bool started = false;

  bool Started() const override { return started; }
  void UnlockAchievement(const std::string& name) override { asked_.push_back(name); }
  const std::vector<std::string>& Asked() const { return asked_; }

 private:
  std::vector<std::string> asked_;
};

}  // namespace keelson::sdk
