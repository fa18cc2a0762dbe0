#pragma once
// The content server: the built content folder served under a base URL (catalog.hash, catalog.json,
// catalog.sig, bundles/<name>). Blocking calls for the content system's transfer thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/catalog.h"
#include "platform/assets/content_cache.h"
#include "platform/assets/ed25519.h"
#include "platform/assets/http_client.h"
#include "platform/assets/signed_catalog.h"

namespace keelson::assets {

class RemoteContent {
 public:
  // `stop`, when given, ends any transfer of this object early (the content system's shutdown).
  RemoteContent(std::string baseUrl, HttpSettings http,
                std::shared_ptr<const std::atomic<bool>> stop = nullptr);

  const std::string& BaseUrl() const { return baseUrl_; }

  // The SHA-256 of the server's catalog, by `deadline`. Throws ContentError naming the URL.
  std::string FetchCatalogHash(Deadline deadline) const;
  // The server's catalog and its signature, by `deadline`, after the signature has verified against
  // `trusted`. Throws ContentError naming the URL and what failed.
  SignedCatalog FetchCatalog(const VerifyKey& trusted, Deadline deadline,
                             size_t maxEntries = ContentLimits{}.maxCatalogEntries) const;
  // Downloads (or resumes) bundles, a few at once, and admits each to the cache once its SHA-256
  // matches; a finished bundle is flushed to disk and admitted while the others transfer. `progress`
  // gets the bytes of all of them that have arrived so far, resumed ones included. Returns once every
  // bundle has been admitted or has failed; a failure does not stop the others, which stay cached,
  // and the failure of the earliest bundle in `bundles` is thrown.
  void DownloadBundles(const std::vector<BundleInfo>& bundles, const ContentCache& cache,
                       const std::function<void(uint64_t)>& progress) const;

 private:
  std::string BundleUrl(const BundleInfo& bundle) const;
  void Admit(const BundleInfo& bundle, const ContentCache& cache, const std::string& sha256) const;

  std::string baseUrl_;
  HttpClient http_;
  std::shared_ptr<const std::atomic<bool>> stop_;
};

}  // namespace keelson::assets
