/*
 * Creates the libcurl handles that HTTP transfers run on. OpenCurl opens the library first, and
 * both factories turn a null handle into a ContentError. NewCurlHandle sets only what the requests
 * share; its caller adds the write and progress callbacks.
 */
#include "platform/assets/curl_handle.h"

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

// Turns the std::runtime_error of a failed opening into the ContentError that callers of the
// factories catch.
const CurlLibrary& OpenCurl() {
  try {
    return Curl();
  } catch (const std::runtime_error& e) {
    throw ContentError(e.what());
  }
}

}  // namespace

CurlPtr NewCurlHandle(const HttpSettings& settings, const std::string& url) {
  const CurlLibrary& library = OpenCurl();
  CurlPtr curl(library.easy_init());
  if (!curl) throw ContentError("cannot start an HTTP transfer to " + url);
  library.easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  library.easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  library.easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which do not mix with several threads.
  library.easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  library.easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
  library.easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  library.easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
  if (!settings.caFile.empty()) library.easy_setopt(curl.get(), CURLOPT_CAINFO, settings.caFile.c_str());
  return curl;
}

CurlMultiPtr NewCurlMulti() {
  CurlMultiPtr multi(OpenCurl().multi_init());
  if (!multi) throw ContentError("cannot start HTTP transfers");
  return multi;
}

}  // namespace keelson::assets
