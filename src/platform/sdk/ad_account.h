#pragma once
// The game's account at the ad platform: the application's name and numeric identifier there and the
// seven reward-video slot identifiers (9-digit decimals). Deployment settings: the build's
// configuration gives the defaults (CMake cache variables KEELSON_AD_APP_NAME, KEELSON_AD_APP_ID and
// KEELSON_AD_SLOT_IDS); a host may change them before the first ad is loaded. Main thread only.
#include <string>
#include <vector>

namespace keelson::sdk {

struct AdAccount {
  std::string appName;
  std::string appId;
  std::vector<std::string> slotIds;

  // The settings in use, filled from the build's configuration on first use.
  static AdAccount& Settings();
};

}  // namespace keelson::sdk
