#include "platform/assets/remote_content.h"

#include <future>

#include "platform/assets/content_error.h"
#include "platform/assets/sha256.h"

namespace keelson::assets {
namespace {

constexpr size_t kMaxCatalogBytes = size_t{64} << 20;
constexpr size_t kMaxLineBytes = 1024;

}  // namespace

RemoteContent::RemoteContent(std::string baseUrl, HttpSettings http,
                             std::shared_ptr<const std::atomic<bool>> stop)
    : baseUrl_(std::move(baseUrl)), http_(std::move(http)), stop_(std::move(stop)) {}

std::string RemoteContent::FetchCatalogHash() const {
  std::string url = JoinUrl(baseUrl_, kHashFile);
  std::string hash = TrimLine(http_.Get(url, kMaxLineBytes, stop_.get()));
  if (!IsSha256Hex(hash)) throw ContentError(url + " does not hold a SHA-256");
  return hash;
}

SignedCatalog RemoteContent::FetchCatalog(const VerifyKey& trusted, size_t maxEntries) const {
  std::string url = JoinUrl(baseUrl_, kCatalogFile);
  // The catalog and its signature share one deadline.
  auto deadline = http_.RequestDeadline();
  std::string json = http_.Get(url, kMaxCatalogBytes, stop_.get(), deadline);
  std::string signature = http_.Get(JoinUrl(baseUrl_, kSignatureFile), kMaxLineBytes, stop_.get(), deadline);
  // The signature is checked before the text is parsed: nothing unverified is interpreted.
  if (!trusted.Verify(json, TrimLine(signature)))
    throw ContentError(url + ": the catalog signature does not verify against the trusted public key");
  return SignedCatalog::FromParts(std::move(json), signature, url, maxEntries);
}

std::string RemoteContent::BundleUrl(const BundleInfo& bundle) const {
  return JoinUrl(JoinUrl(baseUrl_, kBundleFolder), bundle.name);
}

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
  std::vector<std::future<void>> admissions;
  std::exception_ptr failure;
  uint64_t before = 0;
  try {
    for (const auto& bundle : bundles) {
      std::string sha256 = http_.Download(
          BundleUrl(bundle), cache.PartialPath(bundle), bundle.size,
          [&](uint64_t held) {
            if (progress) progress(before + held);
          },
          stop_.get());
      admissions.push_back(
          std::async(std::launch::async, [this, &bundle, &cache, sha256] { Admit(bundle, cache, sha256); }));
      before += bundle.size;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  for (auto& admission : admissions) try {
      admission.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace keelson::assets
