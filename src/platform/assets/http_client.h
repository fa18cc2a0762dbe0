#pragma once
// Blocking HTTP and HTTPS transfers through libcurl, for the content system's worker thread. Only the
// http and https schemes are allowed, redirects are not followed, and a transfer that stalls is ended.
// Downloads run several at once on the calling thread, each file written and hashed on its own.
// A slow server is bounded too: the small requests of one catalog check (the hash, the catalog and its
// signature) share one deadline, and a download must keep a minimum average rate, so that a server
// trickling bytes cannot hold the game's start for as long as it likes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keelson::assets {

using Deadline = std::chrono::steady_clock::time_point;

struct HttpSettings {
  std::string caFile;  // extra CA certificates for HTTPS (PEM); empty: the system's
  long connectTimeoutSeconds = 15;
  long stallSeconds = 30;  // less than one byte a second for this long ends the transfer
  // The whole catalog check: the hash, then the catalog and its signature, however many files it is.
  long catalogDeadlineSeconds = 60;
  Deadline CatalogDeadlineFromNow() const {
    return std::chrono::steady_clock::now() + std::chrono::seconds(catalogDeadlineSeconds);
  }
  // After the first downloadGraceSeconds, a download that has averaged less than this is ended.
  uint64_t minDownloadBytesPerSecond = 4096;
  long downloadGraceSeconds = 30;
  size_t parallelDownloads = 4;  // at most this many downloads transfer at once
};

// A file to bring up to `expectedSize` bytes from `url`.
struct DownloadRequest {
  std::string url;
  std::filesystem::path partial;
  uint64_t expectedSize = 0;
};

class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings = {});

  // The body of a 200 answer. Throws ContentError naming the URL for a transport failure, another
  // status, a body longer than `maxBytes`, or no whole answer by `deadline` (one of the catalog check's);
  // `stop` ends the transfer early.
  std::string Get(const std::string& url, size_t maxBytes, Deadline deadline,
                  const std::atomic<bool>* stop = nullptr) const;

  // Brings each request's `partial` up to its `expectedSize`, at most `parallelDownloads` at a time in
  // the order given: a file that already holds some continues with a range request, and starts over
  // when the server answers with the whole body. `progress` gets a request's index and the bytes its
  // file holds; `stop` ends the transfers early. As each download ends, `finished` gets its index and
  // either the SHA-256 of the whole file, taken as the bytes arrived, or a ContentError naming the URL
  // (what arrived is kept, so that the next call resumes). A failure does not end the other downloads.
  // Both callbacks run on the calling thread; this returns when every download has ended.
  using DownloadProgress = std::function<void(size_t index, uint64_t held)>;
  using DownloadFinished =
      std::function<void(size_t index, const std::string& sha256, std::exception_ptr error)>;
  void Download(const std::vector<DownloadRequest>& requests, const DownloadProgress& progress,
                const DownloadFinished& finished, const std::atomic<bool>* stop) const;

 private:
  HttpSettings settings_;
};

// `base` and `name` joined by exactly one '/'.
std::string JoinUrl(std::string_view base, std::string_view name);

}  // namespace keelson::assets
