#pragma once
// libcurl, opened by the first HTTP transfer of the process (engine::SharedLibrary says why it is not
// linked) and set up once (curl_global_init) for all of them. Only the functions the host calls.
#include <curl/curl.h>

namespace keelson::assets {

struct CurlLibrary {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_strerror) multi_strerror;
};

// The process's libcurl, opened and started on the first call from any thread. Throws
// std::runtime_error ("the HTTP client needs libcurl.so.4: …", or that it failed to start) when it
// cannot be; a later call tries again.
const CurlLibrary& Curl();

}  // namespace keelson::assets
