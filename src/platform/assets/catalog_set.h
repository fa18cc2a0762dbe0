#pragma once
// The catalogs the content system has loaded, an index from every key (address or label) to the
// assets that carry it, and where each asset's bytes are: a loose file, a bundle shipped beside the
// built-in catalog, or a bundle in the cache. Main thread only; opening content runs on a worker.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/catalog.h"
#include "platform/assets/content_cache.h"
#include "platform/assets/ed25519.h"
#include "platform/assets/signed_catalog.h"

namespace keelson::assets {

// The keys of one loaded catalog: every address and label it has, each once, in content order.
struct ResourceLocator {
  std::string LocatorId;
  std::vector<std::string> Keys;
};

struct CatalogSlot {
  Catalog catalog;
  std::string hash;                   // SHA-256 of the catalog text; empty for a loose folder
  std::filesystem::path looseRoot;    // set for a loose folder
  std::filesystem::path builtFolder;  // the built-in content folder
  std::optional<Catalog> builtIn;     // the catalog shipped in builtFolder, whose bundles are found there
  // After a remote update, until every bundle of `catalog` is here: the catalog it replaced, which
  // serves the assets whose new bundle is not, and the update as fetched, stored in the cache only
  // then, so that a restart keeps the old content and checks for the update again.
  std::optional<Catalog> previous;
  std::unordered_multimap<std::string, size_t> previousByAddress;  // positions in previous->assets
  std::optional<SignedCatalog> unsettled;
  bool Loose() const { return !looseRoot.empty(); }
};

// Where the bytes of one asset are, with what the worker needs to read them and no reference back.
struct ReadSource {
  std::filesystem::path looseRoot;   // loose: the folder, the file being entry.path inside it
  std::filesystem::path bundleFile;  // built: the bundle's file
  BundleInfo bundle;
};

struct ResolvedAsset {
  std::string locationKey;  // identifies the loaded form: where it is and the type it is loaded as
  AssetEntry entry;
  AssetType requestedType;
  ReadSource source;
};

// What opening the content path produced, with warnings for the log (a damaged cache, say).
struct OpenedContent {
  std::vector<CatalogSlot> slots;
  std::vector<std::string> warnings;
};

// Reads the content path: a loose folder is scanned, a built catalog is read (and verified when a
// trusted key is given) and replaced by a newer verified copy from the cache. Throws ContentError.
OpenedContent OpenContent(const std::filesystem::path& contentPath, const ContentCache& cache,
                          const std::optional<VerifyKey>& trusted);

class CatalogSet {
 public:
  void Set(std::vector<CatalogSlot> slots);
  // Replaces the catalog of the slot with the same id (a remote update), keeping its built-in bundles
  // and the last catalog whose bundles were all here.
  void Replace(SignedCatalog fetched);
  // The updates whose bundles are now all here, for the cache; their previous catalogs are dropped.
  std::vector<SignedCatalog> Settle(const ContentCache& cache);
  const std::vector<CatalogSlot>& Slots() const { return slots_; }
  const CatalogSlot* Find(std::string_view id) const;

  // Every asset with one of the keys that a request of `type` accepts, each once, in content order.
  // Throws ContentError naming a key that no asset has (or none of that type).
  std::vector<std::pair<const CatalogSlot*, const AssetEntry*>> Lookup(const std::vector<std::string>& keys,
                                                                       AssetType type) const;
  // Where to read one asset from: its bundle, or while that is not here, the previous catalog's.
  // Throws ContentError when neither is built in nor cached.
  ResolvedAsset Resolve(const CatalogSlot& slot, const AssetEntry& entry, AssetType type,
                        const ContentCache& cache) const;
  // The distinct bundles the keys need (all types), with whether each is available locally.
  struct NeededBundle {
    BundleInfo bundle;
    bool available;
  };
  std::vector<NeededBundle> BundlesFor(const std::vector<std::string>& keys, const ContentCache& cache) const;

  std::vector<ResourceLocator> Locators() const;

 private:
  void Reindex();
  std::optional<std::filesystem::path> LocalBundle(const CatalogSlot& slot, const BundleInfo& bundle,
                                                   const ContentCache& cache) const;

  std::vector<CatalogSlot> slots_;
  std::unordered_map<std::string, std::vector<std::pair<size_t, size_t>>> index_;
  // Bundles found on disk, by SHA-256: once there, a bundle stays (the cache only ever gains files).
  mutable std::unordered_map<std::string, std::filesystem::path> found_;
};

}  // namespace keelson::assets
