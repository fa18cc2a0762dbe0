#pragma once
// The analytics service, as the host reaches it: start for an application key and a distribution
// channel, switch its own logging, sign a user in, record events with or without a label. Fire and
// forget: the service answers nothing.
//
// This build has no service of its own: AnalyticsSimulator stands in for it. It sends nothing and
// keeps each call as a line, "Event(id)", "Event(id, label)" and so on, for tests. Main thread only.
#include <string>
#include <vector>

#include "platform/sdk/installed_service.h"

namespace keelson::sdk {

class AnalyticsSimulator;

class AnalyticsService : public InstalledService<AnalyticsService, AnalyticsSimulator> {
 public:
  virtual ~AnalyticsService() = default;
  virtual void StartWithAppKeyAndChannelId(const std::string& appKey, const std::string& channelId) = 0;
  virtual void SetLogEnabled(bool value) = 0;
  virtual void ProfileSignIn(const std::string& userId) = 0;
  virtual void Event(const std::string& eventId) = 0;
  virtual void Event(const std::string& eventId, const std::string& label) = 0;
};

class AnalyticsSimulator final : public AnalyticsService {
 public:
  void StartWithAppKeyAndChannelId(const std::string& appKey, const std::string& channelId) override {
    calls_.push_back("StartWithAppKeyAndChannelId(" + appKey + ", " + channelId + ")");
  }
  void SetLogEnabled(bool value) override {
    calls_.push_back(std::string("SetLogEnabled(") + (value ? "true" : "false") + ")");
  }
  void ProfileSignIn(const std::string& userId) override { calls_.push_back("ProfileSignIn(" + userId + ")"); }
  void Event(const std::string& eventId) override { calls_.push_back("Event(" + eventId + ")"); }
  void Event(const std::string& eventId, const std::string& label) override {
    calls_.push_back("Event(" + eventId + ", " + label + ")");
  }
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  std::vector<std::string> calls_;
};

}  // namespace keelson::sdk
