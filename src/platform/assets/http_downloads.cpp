// HttpClient::Download: a few transfers at once through libcurl's multi interface on the calling
// thread, which only receives; each file is written and hashed by its own DownloadFile.
#include <algorithm>
#include <chrono>

#include "platform/assets/content_error.h"
#include "platform/assets/curl_handle.h"
#include "platform/assets/download_file.h"
#include "platform/assets/http_client.h"

namespace keelson::assets {
namespace {

// A download's watch: the stop flag, and its average rate once the grace period is over.
struct RateWatch {
  const std::atomic<bool>* stop;
  uint64_t minBytesPerSecond;
  std::chrono::seconds grace;
  // Taken when prepare builds the watch, so the time spent connecting counts toward the average.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool tooSlow = false;
  uint64_t seconds = 0;
  uint64_t bytes = 0;
};

// libcurl's progress callback; a nonzero return aborts the transfer. With a minimum of 4096 bytes
// a second and 30 s of grace, the first check at 30 s needs 122880 bytes. The average covers the
// whole transfer, so a fast start makes up for a later slow stretch.
int WatchRate(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* watch = static_cast<RateWatch*>(user);
  if (watch->stop && watch->stop->load()) return 1;
  auto elapsed = std::chrono::steady_clock::now() - watch->start;
  if (elapsed < watch->grace) return 0;
  watch->seconds = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  // Counts what this transfer received, without the bytes a resumed file already held.
  watch->bytes = static_cast<uint64_t>(received);
  watch->tooSlow = watch->bytes < watch->minBytesPerSecond * watch->seconds;
  return watch->tooSlow ? 1 : 0;
}

struct Transfer {
  size_t index = 0;
  const DownloadRequest* request = nullptr;
  const HttpClient::DownloadProgress* progress = nullptr;
  std::unique_ptr<DownloadFile> file;
  uint64_t held = 0;     // bytes of the file, those queued for writing included
  bool decided = false;  // whether the answer's status has been read
  bool overflow = false;
  bool writeFailed = false;
  CurlPtr curl;
  std::unique_ptr<RateWatch> watch;
};

// Returning fewer bytes than were given makes libcurl end the transfer with a write error, so each
// refusal sets a flag from which conclude tells the real cause.
size_t WriteTransfer(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  long status = 0;
  Curl().easy_getinfo(transfer->curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // An error page is not written; it is reported from the status after the transfer.
  if (status != 200 && status != 206) return bytes;
  if (!transfer->decided) {
    // Decided on the first block only: `held` grows with each block, so a later one would
    // otherwise look like a resumed file and drop those before it.
    transfer->decided = true;
    if (status == 200 && transfer->held > 0) {
      // The server ignored the range and sends everything: start the file over.
      transfer->file->StartOver();
      // The next progress report can therefore be lower than the last: a file resumed at 600 bytes
      // may report 100.
      transfer->held = 0;
    }
  }
  // A block that does not fit is refused whole: with 900 of 1000 bytes held, a block of 200 is not
  // written and `held` stays 900.
  if (transfer->held + bytes > transfer->request->expectedSize) {
    transfer->overflow = true;
    return 0;
  }
  if (!transfer->file->Append(std::string_view(data, bytes))) {
    transfer->writeFailed = true;
    return 0;
  }
  transfer->held += bytes;
  if (*transfer->progress) (*transfer->progress)(transfer->index, transfer->held);
  return bytes;
}

uint64_t HeldBytes(const DownloadRequest& request) {
  std::error_code error;
  uint64_t held = std::filesystem::exists(request.partial, error)
                      ? std::filesystem::file_size(request.partial, error)
                      : 0;
  // A file that cannot be examined or is longer than expected counts as empty and is downloaded
  // from the start. One of exactly the expected size counts as whole.
  return error || held > request.expectedSize ? 0 : held;
}

// The transfers in a multi handle, taken out of it before they are cleaned up.
class ActiveTransfers {
 public:
  explicit ActiveTransfers(CURLM* multi) : multi_(multi) {}
  // Runs before list_ is destroyed, so each handle leaves the multi handle before its own cleanup.
  ~ActiveTransfers() {
    for (auto& transfer : list_) Curl().multi_remove_handle(multi_, transfer->curl.get());
  }
  ActiveTransfers(const ActiveTransfers&) = delete;
  ActiveTransfers& operator=(const ActiveTransfers&) = delete;

  size_t Size() const { return list_.size(); }
  void Add(std::unique_ptr<Transfer> transfer) {
    // The transfer joins the list only once libcurl has accepted it, so the destructor removes
    // only handles that were added.
    CURLMcode code = Curl().multi_add_handle(multi_, transfer->curl.get());
    if (code != CURLM_OK)
      throw ContentError("cannot start the download of " + transfer->request->url + ": " +
                         Curl().multi_strerror(code));
    list_.push_back(std::move(transfer));
  }
  // `curl` must belong to a transfer in the list, as the result of the search is used unchecked.
  // The easy handle stays alive in the returned Transfer, so conclude can still read its status.
  std::unique_ptr<Transfer> Take(CURL* curl) {
    auto it = std::find_if(list_.begin(), list_.end(), [&](const auto& t) { return t->curl.get() == curl; });
    std::unique_ptr<Transfer> transfer = std::move(*it);
    list_.erase(it);
    Curl().multi_remove_handle(multi_, curl);
    return transfer;
  }

 private:
  CURLM* multi_;
  std::vector<std::unique_ptr<Transfer>> list_;
};

}  // namespace

void HttpClient::Download(const std::vector<DownloadRequest>& requests, const DownloadProgress& progress,
                          const DownloadFinished& finished, const std::atomic<bool>* stop) const {
  // A transfer ready to run, or without a curl handle when its file is already whole.
  auto prepare = [&](size_t index) -> std::unique_ptr<Transfer> {
    const DownloadRequest& request = requests[index];
    auto transfer = std::make_unique<Transfer>();
    transfer->index = index;
    transfer->request = &request;
    transfer->progress = &progress;
    transfer->held = HeldBytes(request);
    // Opened even when the file is already whole, since its SHA-256 comes from hashing the held
    // bytes.
    transfer->file = std::make_unique<DownloadFile>(request.partial, transfer->held);
    if (progress) progress(index, transfer->held);
    if (transfer->held == request.expectedSize) return transfer;
    transfer->curl = NewCurlHandle(settings_, request.url);
    CURL* curl = transfer->curl.get();
    // An open-ended range: with 1000 bytes held, "1000-" asks for everything from offset 1000 on.
    // An empty file asks for no range and expects a plain 200.
    if (transfer->held > 0)
      Curl().easy_setopt(curl, CURLOPT_RANGE, (std::to_string(transfer->held) + "-").c_str());
    Curl().easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L << 10);  // fewer, larger writes for bundles
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteTransfer);
    // libcurl keeps this raw pointer. The Transfer is on the heap, so its address holds while its
    // unique_ptr moves into the active list.
    Curl().easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
    transfer->watch = std::make_unique<RateWatch>(RateWatch{
        stop, settings_.minDownloadBytesPerSecond, std::chrono::seconds(settings_.downloadGraceSeconds)});
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchRate);
    Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, transfer->watch.get());
    return transfer;
  };

  // The SHA-256 of the whole file, or throws ContentError saying why the transfer failed.
  auto conclude = [&](Transfer& transfer, CURLcode result) {
    const DownloadRequest& request = *transfer.request;
    std::string sha256;
    bool written = true;
    try {
      // Finished before the outcome is looked at, so that received bytes reach the file even when
      // the transfer failed, and the file is closed before a 416 removes it.
      sha256 = transfer.file->Finish();
    } catch (const ContentError&) {
      written = false;
    }
    auto failed = [&](const std::string& why) {
      return ContentError("download of " + request.url + " failed after " + std::to_string(transfer.held) +
                          " of " + std::to_string(request.expectedSize) + " bytes: " + why);
    };
    // The flags set by the callbacks come before `result`, where they would show only as a write
    // error or an abort. An abort without tooSlow came from the stop flag.
    if (transfer.overflow) throw failed("the server sent more bytes than expected");
    if (transfer.writeFailed || !written) throw failed("cannot write " + request.partial.string());
    if (transfer.watch->tooSlow)
      throw failed("the server sent " + std::to_string(transfer.watch->bytes) + " bytes in " +
                   std::to_string(transfer.watch->seconds) + " s, below the least average rate of " +
                   std::to_string(settings_.minDownloadBytesPerSecond) + " bytes a second");
    if (result == CURLE_ABORTED_BY_CALLBACK) throw failed("stopped");
    if (result != CURLE_OK) throw failed(Curl().easy_strerror(result));
    long status = 0;
    Curl().easy_getinfo(transfer.curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // 416 means that the requested range cannot be satisfied. Keeping the file would send the same
    // range again next time.
    if (status == 416) {
      // The partial file no longer fits what the server has: the next attempt starts over.
      std::error_code error;
      std::filesystem::remove(request.partial, error);
      throw failed("the server refused to continue the partial download, which was discarded");
    }
    if (status != 200 && status != 206) throw failed("HTTP " + std::to_string(status));
    // Only a shortfall gets here, as WriteTransfer refuses any excess. The bytes stay in the file
    // for a later resume.
    if (transfer.held != request.expectedSize) throw failed("the transfer ended early");
    return sha256;
  };

  CurlMultiPtr multi = NewCurlMulti();
  // Declared after `multi` so that it is destroyed first: its transfers must leave the multi
  // handle while that still exists.
  ActiveTransfers active(multi.get());
  size_t next = 0;
  auto startMore = [&] {
    // A limit of 0 is treated as 1, or no request would ever start. With 6 requests and a limit of
    // 4, the first four start here and the others as places come free.
    while (active.Size() < std::max<size_t>(settings_.parallelDownloads, 1) && next < requests.size()) {
      size_t index = next++;
      std::string sha256;
      std::exception_ptr error;
      try {
        std::unique_ptr<Transfer> transfer = prepare(index);
        if (transfer->curl) {
          active.Add(std::move(transfer));
          continue;
        }
        // A file that was already whole makes no request and takes no place among the active
        // transfers; it is reported at once and the loop goes on.
        sha256 = transfer->file->Finish();
      } catch (const ContentError&) {
        // A file that cannot be opened or a transfer that cannot start fails only its own request.
        error = std::current_exception();
      }
      finished(index, sha256, error);
    }
  };

  startMore();
  while (active.Size() > 0) {
    int running = 0;
    // The write and progress callbacks run inside this call, on this thread. Its code covers the
    // set as a whole; the result of a single transfer comes through the messages below.
    CURLMcode code = Curl().multi_perform(multi.get(), &running);
    if (code != CURLM_OK)
      throw ContentError(std::string("HTTP transfers failed: ") + Curl().multi_strerror(code));
    int queued = 0;
    while (CURLMsg* message = Curl().multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURLcode result = message->data.result;  // the message ends with the handle's removal
      std::unique_ptr<Transfer> transfer = active.Take(message->easy_handle);
      std::string sha256;
      std::exception_ptr error;
      try {
        sha256 = conclude(*transfer, result);
      } catch (const ContentError&) {
        error = std::current_exception();
      }
      finished(transfer->index, sha256, error);
    }
    // Fills the places just freed before the loop tests for active transfers, so it does not end
    // while requests remain.
    startMore();
    // Waits for network activity, but at most 100 ms, so that multi_perform also runs on a silent
    // connection and the watch can notice a stop or a low rate.
    if (active.Size() > 0) Curl().multi_poll(multi.get(), nullptr, 0, 100, nullptr);
  }
}

}  // namespace keelson::assets
