/*
 * Builds the account settings once, on first use, splitting the slot list at its commas; every
 * caller shares the result.
 */
#include "platform/sdk/ad_account.h"

#include <sstream>

namespace keelson::sdk {

AdAccount& AdAccount::Settings() {
  static AdAccount account = [] {
    AdAccount made{KEELSON_AD_APP_NAME, KEELSON_AD_APP_ID, {}};
    std::istringstream slots(KEELSON_AD_SLOT_IDS);
    for (std::string slot; std::getline(slots, slot, ',');) made.slotIds.push_back(slot);
    return made;
  }();
  return account;
}

}  // namespace keelson::sdk
