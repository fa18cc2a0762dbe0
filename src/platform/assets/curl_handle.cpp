/*
 * Builds the libcurl handles that transfers run on, each factory making sure of libcurl's
 * process-wide setup first and throwing rather than returning an empty pointer.
 */
#include "platform/assets/curl_handle.h"

#include <mutex>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

void InitialiseCurl() {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlPtr NewCurlHandle(const HttpSettings& settings, const std::string& url) {
  InitialiseCurl();
  CurlPtr curl(curl_easy_init());
  if (!curl) throw ContentError("cannot start an HTTP transfer to " + url);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, since those don't mix with several threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
  // A transfer is given up after stallSeconds on end below 1 byte per second, so a slow one that
  // keeps moving isn't cut off here.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
  if (!settings.caFile.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, settings.caFile.c_str());
  return curl;
}

CurlMultiPtr NewCurlMulti() {
  InitialiseCurl();
  CurlMultiPtr multi(curl_multi_init());
  if (!multi) throw ContentError("cannot start HTTP transfers");
  return multi;
}

}  // namespace keelson::assets
