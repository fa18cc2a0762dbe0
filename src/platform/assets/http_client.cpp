/*
 * Fetches small HTTP answers into memory, each bounded by a size limit, a deadline and an optional
 * stop flag. Get runs one blocking transfer on a fresh handle; libcurl calls WriteBody with the
 * data and StopCheck as it goes, and either can end the transfer. Get then turns the outcome into
 * the body or a ContentError.
 */
#include "platform/assets/http_client.h"

#include <chrono>

#include "platform/assets/content_error.h"
#include "platform/assets/curl_handle.h"

namespace keelson::assets {
namespace {

struct BodySink {
  std::string body;
  size_t maxBytes;
  bool tooLong = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  size_t bytes = size * count;
  // A body of exactly maxBytes still passes. Returning 0 makes libcurl fail with a write error,
  // and tooLong records the real reason.
  if (sink->body.size() + bytes > sink->maxBytes) {
    sink->tooLong = true;
    return 0;
  }
  sink->body.append(data, bytes);
  return bytes;
}

// A nonzero return makes libcurl abort the transfer; a null flag means it cannot be stopped this
// way.
int StopCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* stop = static_cast<const std::atomic<bool>*>(user);
  return stop && stop->load() ? 1 : 0;
}

}  // namespace

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {}

std::string JoinUrl(std::string_view base, std::string_view name) {
  std::string url(base);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/" + std::string(name);
}

std::string HttpClient::Get(const std::string& url, size_t maxBytes, Deadline deadline,
                            const std::atomic<bool>* stop) const {
  const std::string late = "GET " + url + ": no whole answer within the catalog check's " +
                           std::to_string(settings_.catalogDeadlineSeconds) + " s";
  // Rounded up because libcurl takes a timeout of 0 as no limit: 0.4 ms left becomes 1 ms.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) throw ContentError(late);
  CurlPtr curl = NewCurlHandle(settings_, url);
  BodySink sink{{}, maxBytes};
  Curl().easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteBody);
  Curl().easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  // libcurl calls the progress function only when this is off.
  Curl().easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, StopCheck);
  Curl().easy_setopt(curl.get(), CURLOPT_XFERINFODATA, stop);
  Curl().easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  CURLcode result = Curl().easy_perform(curl.get());
  // Checked before `result`, which would show only a general write error.
  if (sink.tooLong)
    throw ContentError("GET " + url + ": the answer is longer than " + std::to_string(maxBytes) + " bytes");
  // A stall or a slow connect times out too, and says so below. libcurl may end the transfer a few
  // milliseconds before the deadline by our clock.
  if (result == CURLE_OPERATION_TIMEDOUT &&
      std::chrono::steady_clock::now() + std::chrono::milliseconds(100) >= deadline)
    throw ContentError(late);
  if (result != CURLE_OK) throw ContentError("GET " + url + " failed: " + Curl().easy_strerror(result));
  long status = 0;
  Curl().easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Redirects are not followed, so a 301 ends here as an error too.
  if (status != 200) throw ContentError("GET " + url + " answered HTTP " + std::to_string(status));
  return std::move(sink.body);
}

}  // namespace keelson::assets
