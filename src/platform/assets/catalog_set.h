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
  // A remote update, verified, whose bundles are not all here yet. An update is all or nothing: until
  // every bundle it lists is verified and stored, `catalog` stays in use and the update is not stored,
  // so that a failed download leaves this run and the next on the old content, and the next retries.
  std::optional<SignedCatalog> pending;
  bool Loose() const { return !looseRoot.empty(); }
  // What downloads are for: the pending update, else the catalog in use.
  const Catalog& Target() const { return pending ? pending->catalog : catalog; }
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
  // Makes `fetched` the pending update of the slot with the same id (replacing an earlier one); the
  // catalog in use stays until Settle finds all its bundles here.
  void Replace(SignedCatalog fetched);
  // Switches every slot whose pending update has all its bundles here over to it; the updates, for the
  // cache.
  std::vector<SignedCatalog> Settle(const ContentCache& cache);
  const std::vector<CatalogSlot>& Slots() const { return slots_; }
  const CatalogSlot* Find(std::string_view id) const;

  // Every asset with one of the keys that a request of `type` accepts, each once, in content order.
  // Throws ContentError naming a key that no asset has (or none of that type).
  std::vector<std::pair<const CatalogSlot*, const AssetEntry*>> Lookup(const std::vector<std::string>& keys,
                                                                       AssetType type) const;
  // Where to read one asset of the catalog in use from. Throws ContentError when its bundle is neither
  // built in nor cached.
  ResolvedAsset Resolve(const CatalogSlot& slot, const AssetEntry& entry, AssetType type,
                        const ContentCache& cache) const;
  // The distinct bundles the keys need (all types) in the catalogs downloads are for (a pending update,
  // else the catalog in use), with whether each is available locally. Throws ContentError naming a key
  // that none of those catalogs has.
  struct NeededBundle {
    BundleInfo bundle;
    bool available;
  };
  std::vector<NeededBundle> BundlesFor(const std::vector<std::string>& keys, const ContentCache& cache) const;

  // The keys of the catalogs in use.
  std::vector<ResourceLocator> Locators() const;
  // The keys of the catalog `id` is updating to (its pending update, else the one in use).
  ResourceLocator TargetLocator(std::string_view id) const;

 private:
  // Positions (slot, asset) by key.
  using KeyIndex = std::unordered_map<std::string, std::vector<std::pair<size_t, size_t>>>;
  void Reindex();
  // Of the catalogs in use, or of those downloads are for.
  std::vector<std::pair<size_t, size_t>> Positions(const std::vector<std::string>& keys, AssetType type,
                                                   bool target) const;
  std::optional<std::filesystem::path> LocalBundle(const CatalogSlot& slot, const BundleInfo& bundle,
                                                   const ContentCache& cache) const;

  std::vector<CatalogSlot> slots_;
  KeyIndex index_;        // the catalogs in use
  KeyIndex targetIndex_;  // the catalogs downloads are for
  // Bundles found on disk, by SHA-256: once there, a bundle stays (the cache only ever gains files).
  mutable std::unordered_map<std::string, std::filesystem::path> found_;
};

}  // namespace keelson::assets
