/*
 * Fetches the catalog and the bundles of a content server over HTTP and refuses what fails its
 * check. The small hash file can be read alone, while FetchCatalog gets the catalog and its
 * signature and returns them only once verified. DownloadBundles writes to the cache's partial
 * paths and hands each finished file with its SHA-256 to Admit on another thread, gathering errors
 * per bundle until everything has ended.
 */
#include "platform/assets/remote_content.h"

#include <future>

#include "platform/assets/content_error.h"
#include "platform/assets/sha256.h"

namespace keelson::assets {
namespace {

constexpr size_t kMaxCatalogBytes = size_t{64} << 20;
constexpr size_t kMaxLineBytes = 1024;
constexpr size_t kMaxAdmissions = 4;

}  // namespace

RemoteContent::RemoteContent(std::string baseUrl, HttpSettings http,
                             std::shared_ptr<const std::atomic<bool>> stop)
    : baseUrl_(std::move(baseUrl)), http_(std::move(http)), stop_(std::move(stop)) {}

std::string RemoteContent::FetchCatalogHash(Deadline deadline) const {
  std::string url = JoinUrl(baseUrl_, kHashFile);
  std::string hash = TrimLine(http_.Get(url, kMaxLineBytes, deadline, stop_.get()));
  if (!IsSha256Hex(hash)) throw ContentError(url + " does not hold a SHA-256");
  return hash;
}

SignedCatalog RemoteContent::FetchCatalog(const VerifyKey& trusted, Deadline deadline,
                                          size_t maxEntries) const {
  std::string url = JoinUrl(baseUrl_, kCatalogFile);
  std::string json = http_.Get(url, kMaxCatalogBytes, deadline, stop_.get());
  std::string signature = http_.Get(JoinUrl(baseUrl_, kSignatureFile), kMaxLineBytes, deadline, stop_.get());
  // The signature is checked before the text is parsed: nothing unverified is interpreted.
  if (!trusted.Verify(json, TrimLine(signature)))
    throw ContentError(url + ": the catalog signature does not verify against the trusted public key");
  return SignedCatalog::FromParts(std::move(json), signature, url, maxEntries);
}

std::string RemoteContent::BundleUrl(const BundleInfo& bundle) const {
  return JoinUrl(JoinUrl(baseUrl_, kBundleFolder), bundle.name);
}

// Adds the URL to a refusal by the cache, which is given only the bundle and its hash. Other
// exception types pass through unchanged.
void RemoteContent::Admit(const BundleInfo& bundle, const ContentCache& cache,
                          const std::string& sha256) const {
  try {
    cache.AdmitBundle(bundle, sha256);
  } catch (const ContentError& e) {
    throw ContentError(std::string(e.what()) + " (from " + BundleUrl(bundle) + ")");
  }
}

void RemoteContent::DownloadBundles(const std::vector<BundleInfo>& bundles, const ContentCache& cache,
                                    const std::function<void(uint64_t)>& progress) const {
  std::vector<DownloadRequest> requests;
  for (const auto& bundle : bundles)
    requests.push_back({BundleUrl(bundle), cache.PartialPath(bundle), bundle.size});
  std::vector<uint64_t> held(bundles.size(), 0);
  uint64_t arrived = 0;
  std::vector<std::exception_ptr> failures(bundles.size());
  // Admissions (the archive check, the flush to disk, the rename) run beside the transfers; a few at most,
  // so that many small bundles do not start a thread each.
  std::vector<std::pair<size_t, std::future<void>>> admissions;
  size_t settled = 0;
  auto settleOne = [&] {
    auto& [index, admission] = admissions[settled++];
    try {
      admission.get();
    } catch (...) {
      failures[index] = std::current_exception();
    }
  };
  std::exception_ptr failure;
  try {
    http_.Download(
        requests,
        [&](size_t index, uint64_t bytes) {
          // Each report is one bundle's total so far, so it replaces that bundle's previous one:
          // after reports of 10 for one bundle and 5 for another, a report of 25 for the first
          // gives 15 - 10 + 25 = 30.
          arrived = arrived - held[index] + bytes;
          held[index] = bytes;
          if (progress) progress(arrived);
        },
        [&](size_t index, const std::string& sha256, std::exception_ptr error) {
          if (error) {
            failures[index] = error;
            return;
          }
          // With four admissions unsettled, the next finished bundle first waits here for the
          // oldest of them, which also holds up this callback.
          if (admissions.size() - settled >= kMaxAdmissions) settleOne();
          // The task refers to the caller's bundle and cache, so every admission has to be settled
          // before this method returns. The hash is copied because the callback's argument may not
          // live that long.
          admissions.emplace_back(
              index, std::async(std::launch::async, [this, &bundle = bundles[index], &cache, sha256] {
                Admit(bundle, cache, sha256);
              }));
        },
        stop_.get());
  } catch (...) {
    // Held back so that running admissions are still settled and a bundle's own error takes
    // precedence.
    failure = std::current_exception();
  }
  while (settled < admissions.size()) settleOne();
  for (const auto& bundleFailure : failures)
    if (bundleFailure) std::rethrow_exception(bundleFailure);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace keelson::assets
