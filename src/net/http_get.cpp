#include "net/http_get.h"

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/assets/curl_library.h"
#include "util/text_encoding.h"

namespace Keelson {

namespace {

struct Transfer {
  std::string body;
  std::string statusLine;
};

// May run many times for one answer, so it appends. libcurl aborts the transfer if the returned
// size differs from the size it passed in.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->body.append(data, size * count);
  return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  std::string_view line(data, size * count);
  // A redirect or a 100 Continue starts a new status line; the last one is the answer's.
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    static_cast<Transfer*>(user)->statusLine = line;
  }
  return size * count;
}

HttpResult Perform(const std::string& url, int32_t timeoutSeconds) {
  const keelson::assets::CurlLibrary& library = keelson::assets::Curl();
  std::unique_ptr<CURL, decltype(library.easy_cleanup)> curl(library.easy_init(), library.easy_cleanup);
  if (!curl) return {{}, "cannot create the HTTP request"};
  Transfer transfer;
  char errorText[CURL_ERROR_SIZE] = {};
  library.easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  library.easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
  library.easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  library.easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  library.easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds > 0 ? timeoutSeconds : 0));
  library.easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
  library.easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, OnBody);
  library.easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  library.easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, OnHeader);
  library.easy_setopt(curl.get(), CURLOPT_HEADERDATA, &transfer);
  CURLcode rc = library.easy_perform(curl.get());
  if (rc != CURLE_OK) return {{}, errorText[0] ? std::string(errorText) : library.easy_strerror(rc)};
  long status = 0;
  library.easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400)
    return {{}, transfer.statusLine.empty() ? "HTTP status " + std::to_string(status) : transfer.statusLine};
  return {Text::ToValidUtf8(transfer.body), {}};
}

}  // namespace

keelson::engine::Task<HttpResult> HttpGet(std::string url, int32_t timeoutSeconds) {
  keelson::assets::Curl();  // opened here, so that a missing libcurl is the caller's error
  keelson::engine::TaskSource<HttpResult> source;
  keelson::engine::Task<HttpResult> task = source.GetTask();
  // Detached on purpose: the transfer owns nothing but its own data and ends with the transfer (the
  // time-out bounds it); the task source is safe to complete from any thread.
  std::thread([source = std::move(source), url = std::move(url), timeoutSeconds]() mutable {
    try {
      source.SetResult(Perform(url, timeoutSeconds));
    } catch (...) {
      source.SetException(std::current_exception());
    }
  }).detach();
  return task;
}

}  // namespace Keelson
