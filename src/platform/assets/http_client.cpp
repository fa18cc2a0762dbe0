#include "platform/assets/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/assets/content_error.h"
#include "platform/assets/sha256.h"

namespace keelson::assets {
namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

CurlPtr NewHandle(const HttpSettings& settings, const std::string& url) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlPtr curl(curl_easy_init());
  if (!curl) throw ContentError("cannot start an HTTP transfer to " + url);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
  if (!settings.caFile.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, settings.caFile.c_str());
  return curl;
}

struct BodySink {
  std::string body;
  size_t maxBytes;
  bool tooLong = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  size_t bytes = size * count;
  if (sink->body.size() + bytes > sink->maxBytes) {
    sink->tooLong = true;
    return 0;
  }
  sink->body.append(data, bytes);
  return bytes;
}

struct FileSink {
  FILE* file = nullptr;
  uint64_t held = 0;  // bytes in the file
  uint64_t expected = 0;
  bool decided = false;  // whether the answer's status has been read
  bool overflow = false;
  bool writeFailed = false;
  CURL* curl = nullptr;
  const std::function<void(uint64_t)>* progress = nullptr;
  std::unique_ptr<Sha256> sha;  // of the file's bytes so far
};

size_t WriteFile(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  size_t bytes = size * count;
  if (!sink->decided) {
    long status = 0;
    curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
    sink->decided = true;
    if (status == 200 && sink->held > 0) {
      // The server ignored the range and sends everything: start the file over.
      if (std::fflush(sink->file) != 0 || ftruncate(fileno(sink->file), 0) != 0 ||
          fseeko(sink->file, 0, SEEK_SET) != 0) {
        sink->writeFailed = true;
        return 0;
      }
      sink->held = 0;
      sink->sha = std::make_unique<Sha256>();
    } else if (status != 200 && status != 206) {
      return bytes;  // an error page: not written, reported from the status after the transfer
    }
  }
  long status = 0;
  curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200 && status != 206) return bytes;
  if (sink->held + bytes > sink->expected) {
    sink->overflow = true;
    return 0;
  }
  if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
    sink->writeFailed = true;
    return 0;
  }
  sink->sha->Update(std::string_view(data, bytes));
  sink->held += bytes;
  if (*sink->progress) (*sink->progress)(sink->held);
  return bytes;
}

int StopCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* stop = static_cast<const std::atomic<bool>*>(user);
  return stop && stop->load() ? 1 : 0;
}

// A download's watch: the stop flag, and its average rate once the grace period is over.
struct RateWatch {
  const std::atomic<bool>* stop;
  uint64_t minBytesPerSecond;
  std::chrono::seconds grace;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool tooSlow = false;
  uint64_t seconds = 0;
  uint64_t bytes = 0;
};

int WatchRate(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* watch = static_cast<RateWatch*>(user);
  if (watch->stop && watch->stop->load()) return 1;
  auto elapsed = std::chrono::steady_clock::now() - watch->start;
  if (elapsed < watch->grace) return 0;
  watch->seconds = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  watch->bytes = static_cast<uint64_t>(received);
  watch->tooSlow = watch->bytes < watch->minBytesPerSecond * watch->seconds;
  return watch->tooSlow ? 1 : 0;
}

}  // namespace

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {}

std::string JoinUrl(std::string_view base, std::string_view name) {
  std::string url(base);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/" + std::string(name);
}

HttpClient::Deadline HttpClient::RequestDeadline() const {
  return std::chrono::steady_clock::now() + std::chrono::seconds(settings_.requestDeadlineSeconds);
}

std::string HttpClient::Get(const std::string& url, size_t maxBytes, const std::atomic<bool>* stop,
                            std::optional<Deadline> deadline) const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.value_or(RequestDeadline()) -
                                                                    std::chrono::steady_clock::now());
  if (left.count() <= 0)
    throw ContentError("GET " + url + ": no whole answer within " +
                       std::to_string(settings_.requestDeadlineSeconds) + " s");
  CurlPtr curl = NewHandle(settings_, url);
  BodySink sink{{}, maxBytes};
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, StopCheck);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, stop);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  CURLcode result = curl_easy_perform(curl.get());
  if (sink.tooLong)
    throw ContentError("GET " + url + ": the answer is longer than " + std::to_string(maxBytes) + " bytes");
  if (result == CURLE_OPERATION_TIMEDOUT)
    throw ContentError("GET " + url + ": no whole answer within " +
                       std::to_string(settings_.requestDeadlineSeconds) + " s");
  if (result != CURLE_OK) throw ContentError("GET " + url + " failed: " + curl_easy_strerror(result));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) throw ContentError("GET " + url + " answered HTTP " + std::to_string(status));
  return std::move(sink.body);
}

std::string HttpClient::Download(const std::string& url, const std::filesystem::path& partial,
                                 uint64_t expectedSize, const std::function<void(uint64_t)>& progress,
                                 const std::atomic<bool>* stop) const {
  std::error_code error;
  uint64_t held = std::filesystem::exists(partial, error) ? std::filesystem::file_size(partial, error) : 0;
  if (error) held = 0;
  if (held > expectedSize) {
    std::filesystem::remove(partial, error);
    held = 0;
  }
  std::unique_ptr<FILE, FileCloser> file(std::fopen(partial.c_str(), held > 0 ? "r+b" : "wb"));
  if (!file) throw ContentError("cannot write " + partial.string());
  auto sha = std::make_unique<Sha256>();
  // What an earlier attempt left is hashed first, then the rest as it streams in.
  std::vector<char> buffer(1 << 16);
  for (uint64_t done = 0; done < held;) {
    size_t n = std::fread(buffer.data(), 1, std::min<uint64_t>(buffer.size(), held - done), file.get());
    if (n == 0) throw ContentError("cannot read " + partial.string());
    sha->Update(std::string_view(buffer.data(), n));
    done += n;
  }
  if (fseeko(file.get(), static_cast<off_t>(held), SEEK_SET) != 0)
    throw ContentError("cannot write " + partial.string());
  if (progress) progress(held);
  if (held == expectedSize) return sha->FinishHex();

  CurlPtr curl = NewHandle(settings_, url);
  FileSink sink;
  sink.file = file.get();
  sink.held = held;
  sink.expected = expectedSize;
  sink.curl = curl.get();
  sink.progress = &progress;
  sink.sha = std::move(sha);
  if (held > 0) curl_easy_setopt(curl.get(), CURLOPT_RANGE, (std::to_string(held) + "-").c_str());
  curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, 256L << 10);  // fewer, larger writes for bundles
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteFile);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  RateWatch watch{stop, settings_.minDownloadBytesPerSecond,
                  std::chrono::seconds(settings_.downloadGraceSeconds)};
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, WatchRate);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &watch);
  CURLcode result = curl_easy_perform(curl.get());
  bool flushed = std::fflush(file.get()) == 0;

  auto failed = [&](const std::string& why) {
    return ContentError("download of " + url + " failed after " + std::to_string(sink.held) + " of " +
                        std::to_string(expectedSize) + " bytes: " + why);
  };
  if (sink.overflow) throw failed("the server sent more bytes than expected");
  if (sink.writeFailed || !flushed) throw failed("cannot write " + partial.string());
  if (watch.tooSlow)
    throw failed("the server sent " + std::to_string(watch.bytes) + " bytes in " +
                 std::to_string(watch.seconds) + " s, below the least average rate of " +
                 std::to_string(settings_.minDownloadBytesPerSecond) + " bytes a second");
  if (result == CURLE_ABORTED_BY_CALLBACK) throw failed("stopped");
  if (result != CURLE_OK) throw failed(curl_easy_strerror(result));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status == 416) {
    // The partial file no longer fits what the server has: the next attempt starts over.
    file.reset();
    std::filesystem::remove(partial, error);
    throw failed("the server refused to continue the partial download, which was discarded");
  }
  if (status != 200 && status != 206) throw failed("HTTP " + std::to_string(status));
  if (sink.held != expectedSize) throw failed("the transfer ended early");
  return sink.sha->FinishHex();
}

}  // namespace keelson::assets
