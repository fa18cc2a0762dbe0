/*
 * Keeps catalogs and bundles as files under one root and admits a bundle only after checking it. A
 * transfer is written at PartialPath; AdmitBundle compares it with the catalog's entry, opens it
 * once as an archive and moves it to BundlePath, where HasBundle later finds it by size. Catalog
 * ids and bundle hashes are checked before they become part of a path. The object holds only the
 * root and the limits, so the state of the cache is whatever is on disk.
 */
#include "platform/assets/content_cache.h"

#include "platform/assets/bundle.h"
#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/content_path.h"
#include "platform/assets/printable.h"
#include "platform/assets/sha256.h"

namespace keelson::assets {
namespace fs = std::filesystem;

namespace {

void EnsureFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw ContentError("cannot create " + folder.string() + ": " + error.message());
}

fs::path CatalogPath(const fs::path& root, std::string_view id) {
  if (!IsSafeName(id)) throw ContentError("catalog id '" + Printable(id) + "' is not a safe name");
  return root / "catalogs" / (std::string(id) + ".catalog");
}

// The hash becomes a file name, so it is checked before a path is built from it.
void RequireHash(const BundleInfo& bundle) {
  if (!IsSha256Hex(bundle.sha256)) throw ContentError("bundle " + bundle.name + " has a malformed sha256");
}

}  // namespace

ContentCache::ContentCache(fs::path root, ContentLimits limits) : root_(std::move(root)), limits_(limits) {}

std::optional<SignedCatalog> ContentCache::ReadCatalog(std::string_view id) const {
  fs::path file = CatalogPath(root_, id);
  std::error_code error;
  if (!fs::exists(file, error)) return std::nullopt;
  std::string stored = ReadWholeFile(file);
  // The signature is hex and holds no newline, so the first one ends it even when the JSON spans
  // many lines.
  size_t newline = stored.find('\n');
  if (newline == std::string::npos) throw ContentError(file.string() + " is damaged: no signature line");
  std::string signature = stored.substr(0, newline);
  return SignedCatalog::FromParts(stored.substr(newline + 1), signature, file.string(),
                                  limits_.maxCatalogEntries);
}

void ContentCache::StoreCatalog(const SignedCatalog& catalog) const {
  fs::path file = CatalogPath(root_, catalog.catalog.id);
  EnsureFolder(file.parent_path());
  StoreFile(file, catalog.signatureHex + "\n" + catalog.json);
}

fs::path ContentCache::BundlePath(const BundleInfo& bundle) const {
  RequireHash(bundle);
  return root_ / "bundles" / (bundle.sha256 + ".zip");
}

bool ContentCache::HasBundle(const BundleInfo& bundle) const {
  std::error_code error;
  auto size = fs::file_size(BundlePath(bundle), error);
  // A missing file sets `error` and so counts as not stored, not as a failure.
  return !error && size == bundle.size;
}

fs::path ContentCache::PartialPath(const BundleInfo& bundle) const {
  RequireHash(bundle);
  EnsureFolder(root_ / "downloads");
  return root_ / "downloads" / (bundle.sha256 + ".part");
}

void ContentCache::AdmitBundle(const BundleInfo& bundle, std::string_view sha256) const {
  fs::path partial = PartialPath(bundle);
  std::error_code error;
  auto size = fs::file_size(partial, error);
  // The size is read from disk, while the hash is the caller's and is not computed again here.
  if (error || size != bundle.size || sha256 != bundle.sha256) {
    fs::remove(partial, error);
    throw ContentError("bundle " + bundle.name +
                       " does not match the SHA-256 its catalog gives; the download was discarded");
  }
  // Refused here, once, rather than failing every read of it later.
  try {
    BundleReader check(partial, limits_);
  } catch (const ContentError& e) {
    fs::remove(partial, error);
    throw ContentError("bundle " + bundle.name + " is refused and the download was discarded: " + e.what());
  }
  EnsureFolder(root_ / "bundles");
  CommitFile(partial, BundlePath(bundle));
}

size_t ContentCache::RemoveStalePartials(const std::set<std::string>& needed) const {
  size_t removed = 0;
  std::error_code error;
  // A missing downloads folder sets `error` at once, so the loop is not entered and the result is
  // 0.
  for (fs::directory_iterator it(root_ / "downloads", error), end; !error && it != end; it.increment(error)) {
    const fs::path& file = it->path();
    if (file.extension() != ".part" || needed.contains(file.stem().string())) continue;
    // A failed removal is not counted and does not end the loop, because increment sets `error`
    // anew before it is tested.
    if (fs::remove(file, error)) ++removed;
  }
  return removed;
}

}  // namespace keelson::assets
