/*
 * Fetches a URL into a string in one blocking call, bounded in size and time. Get sets up a fresh
 * libcurl handle, and while it runs libcurl calls back to WriteBody for incoming bytes and to
 * StopCheck for the stop flag; either can end the transfer. Afterwards an outcome other than a
 * complete HTTP 200 answer is thrown as a ContentError naming the URL.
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
  // Checked before appending, so the body never exceeds maxBytes; returning less than was offered
  // makes libcurl abort.
  if (sink->body.size() + bytes > sink->maxBytes) {
    sink->tooLong = true;
    return 0;
  }
  sink->body.append(data, bytes);
  return bytes;
}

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

// A caller can take one deadline and pass it to several Gets, which then share the time.
HttpClient::Deadline HttpClient::RequestDeadline() const {
  return std::chrono::steady_clock::now() + std::chrono::seconds(settings_.requestDeadlineSeconds);
}

std::string HttpClient::Get(const std::string& url, size_t maxBytes, const std::atomic<bool>* stop,
                            std::optional<Deadline> deadline) const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.value_or(RequestDeadline()) -
                                                                    std::chrono::steady_clock::now());
  // Has to come before the transfer: libcurl reads a timeout of 0 as no limit, and less than a
  // millisecond left rounds down to 0.
  if (left.count() <= 0)
    throw ContentError("GET " + url + ": no whole answer within " +
                       std::to_string(settings_.requestDeadlineSeconds) + " s");
  CurlPtr curl = NewCurlHandle(settings_, url);
  BodySink sink{{}, maxBytes};
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  // Progress calls are off by default, and without them StopCheck would never run.
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, StopCheck);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, stop);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  CURLcode result = curl_easy_perform(curl.get());
  // Looked at before `result`, which would only report a write error.
  if (sink.tooLong)
    throw ContentError("GET " + url + ": the answer is longer than " + std::to_string(maxBytes) + " bytes");
  if (result == CURLE_OPERATION_TIMEDOUT)
    throw ContentError("GET " + url + ": no whole answer within " +
                       std::to_string(settings_.requestDeadlineSeconds) + " s");
  if (result != CURLE_OK) throw ContentError("GET " + url + " failed: " + curl_easy_strerror(result));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Redirects aren't followed, so a 3xx answer ends here too.
  if (status != 200) throw ContentError("GET " + url + " answered HTTP " + std::to_string(status));
  return std::move(sink.body);
}

}  // namespace keelson::assets
