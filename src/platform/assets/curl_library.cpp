/*
 * Loads libcurl at run time, starts it and hands out one table of its functions.
 */
#include "platform/assets/curl_library.h"

#include <stdexcept>

#include "platform/engine/shared_library.h"

namespace keelson::assets {

const CurlLibrary& Curl() {
  // Threads that arrive during the first call wait for this initialisation; a throw leaves it
  // undone, so the next call runs it again.
  static const CurlLibrary curl = [] {
    const engine::SharedLibrary library("libcurl.so.4", "the HTTP client");
    if (library.Get<decltype(&curl_global_init)>("curl_global_init")(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("libcurl failed to start");
// For easy_init this looks up "curl_easy_init" with the member's own type. The entries below must
// keep CurlLibrary's declaration order.
#define KEELSON_CURL(name) .name = library.Get<decltype(CurlLibrary::name)>("curl_" #name)
    return CurlLibrary{KEELSON_CURL(easy_init),        KEELSON_CURL(easy_cleanup),
                       KEELSON_CURL(easy_setopt),      KEELSON_CURL(easy_perform),
                       KEELSON_CURL(easy_getinfo),     KEELSON_CURL(easy_strerror),
                       KEELSON_CURL(multi_init),       KEELSON_CURL(multi_cleanup),
                       KEELSON_CURL(multi_add_handle), KEELSON_CURL(multi_remove_handle),
                       KEELSON_CURL(multi_perform),    KEELSON_CURL(multi_poll),
                       KEELSON_CURL(multi_info_read),  KEELSON_CURL(multi_strerror)};
#undef KEELSON_CURL
  }();
  return curl;
}

}  // namespace keelson::assets
