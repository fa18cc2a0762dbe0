/*
 * Forwards each call unchanged to the analytics service that is current at that moment. No state
 * is kept here, so a service installed later receives the calls that follow without any change on
 * this side.
 */
#include "services/analytics/tally_ga.h"

#include "platform/sdk/analytics.h"

using keelson::sdk::AnalyticsService;

namespace Tally {

void TallyGA::Event(const std::string& eventId) { AnalyticsService::Current().Event(eventId); }
void TallyGA::Event(const std::string& eventId, const std::string& label) {
  AnalyticsService::Current().Event(eventId, label);
}
void TallyGA::SetLogEnabled(bool value) { AnalyticsService::Current().SetLogEnabled(value); }
void TallyGA::StartWithAppKeyAndChannelId(const std::string& appKey, const std::string& channelId) {
  AnalyticsService::Current().StartWithAppKeyAndChannelId(appKey, channelId);
}
void TallyGA::ProfileSignIn(const std::string& userId) { AnalyticsService::Current().ProfileSignIn(userId); }

}  // namespace Tally
