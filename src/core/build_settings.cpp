/*
 * Defines the content server addresses and the start-up URL from string macros the build supplies.
 */
#include "core/build_settings.h"

namespace Keelson {

std::string AddressableConfig::server_local_url = KEELSON_CONTENT_SERVER_LOCAL_URL;
std::string AddressableConfig::server_android_url = KEELSON_CONTENT_SERVER_ANDROID_URL;
std::string AddressableConfig::server_ios_url = KEELSON_CONTENT_SERVER_IOS_URL;

}  // namespace Keelson

const std::string& URLSetting::START_UP_URL() {
  // The macro holds the host without a scheme.
  static const std::string url = std::string("https://") + KEELSON_START_UP_HOST + "/startup";
  return url;
}
