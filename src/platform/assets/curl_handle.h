#pragma once
// libcurl's handles: a transfer set up the way every request of the content system is: http and https
// only, no redirects, the connect timeout and stall limit of the settings, their extra CA file.
#include <memory>
#include <string>

#include "platform/assets/curl_library.h"
#include "platform/assets/http_client.h"

namespace keelson::assets {

struct CurlDeleter {
  void operator()(CURL* curl) const { Curl().easy_cleanup(curl); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

struct CurlMultiDeleter {
  void operator()(CURLM* multi) const { Curl().multi_cleanup(multi); }
};
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;

// Throws ContentError naming the URL when libcurl cannot start a transfer (or cannot be opened).
CurlPtr NewCurlHandle(const HttpSettings& settings, const std::string& url);
// A set of transfers run together. Throws ContentError when libcurl cannot start one.
CurlMultiPtr NewCurlMulti();

}  // namespace keelson::assets
