#pragma once
// The local cache of downloaded content:
//   ROOT/catalogs/<id>.catalog   a verified catalog: its signature line, then its JSON text
//   ROOT/bundles/<sha256>.zip    a bundle whose size and SHA-256 were checked before it was stored
//   ROOT/downloads/<sha256>.part a transfer in progress, kept across failures so that it can resume
// Catalogs and bundles enter only whole and verified (renamed into place); the downloads folder is a
// staging area outside the cache proper.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/assets/catalog.h"
#include "platform/assets/content_limits.h"
#include "platform/assets/signed_catalog.h"

namespace keelson::assets {

class ContentCache {
 public:
  explicit ContentCache(std::filesystem::path root, ContentLimits limits = {});

  const std::filesystem::path& Root() const { return root_; }
  const ContentLimits& Limits() const { return limits_; }

  // The stored catalog, or nullopt when there is none. Throws ContentError for a damaged one.
  std::optional<SignedCatalog> ReadCatalog(std::string_view id) const;
  // The caller has verified the signature.
  void StoreCatalog(const SignedCatalog& catalog) const;

  std::filesystem::path BundlePath(const BundleInfo& bundle) const;
  // Stored with the catalog's size (its hash was checked when it was stored).
  bool HasBundle(const BundleInfo& bundle) const;
  std::filesystem::path PartialPath(const BundleInfo& bundle) const;
  // Checks the finished transfer (its size, and `sha256`, the hash taken of its bytes as they arrived)
  // against the bundle, and that it is an archive within the limits, and moves it into the cache.
  // Throws ContentError naming the bundle when it does not pass; the transfer is then deleted.
  void AdmitBundle(const BundleInfo& bundle, std::string_view sha256) const;
  // Deletes the transfers in progress of bundles that are not in `needed` (SHA-256s): what failed
  // downloads of older catalogs left. Returns how many were deleted.
  size_t RemoveStalePartials(const std::set<std::string>& needed) const;

 private:
  std::filesystem::path root_;
  ContentLimits limits_;
};

}  // namespace keelson::assets
