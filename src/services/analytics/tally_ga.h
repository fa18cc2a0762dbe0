#pragma once
// Tally.TallyGA: the analytics service for the script, a static facade handing every call to the
// installed analytics service.
#include <string>

namespace Tally {

class TallyGA {
 public:
  static void Event(const std::string& eventId);
  static void Event(const std::string& eventId, const std::string& label);
  static void SetLogEnabled(bool value);
  static void StartWithAppKeyAndChannelId(const std::string& appKey, const std::string& channelId);
  static void ProfileSignIn(const std::string& userId);
};

}  // namespace Tally
