/*
 * Turns a content path into catalog slots and answers, for keys, which assets carry them and where
 * their bytes are. OpenContent builds the slots and touches no CatalogSet; Set installs them. An
 * update then goes through two steps: Replace parks it as pending, and Settle makes it the catalog
 * in use once its bundles are all here. Downloads are planned by BundlesFor against the pending
 * catalog, while loading goes through Lookup and Resolve against the one in use. The two key
 * indexes hold positions in slots_, so a change to the slots or their catalogs has to end in
 * Reindex.
 */
#include "platform/assets/catalog_set.h"

#include <algorithm>
#include <set>

#include "platform/assets/content_builder.h"
#include "platform/assets/content_error.h"
#include "platform/assets/content_rules.h"
#include "platform/assets/printable.h"
#include "platform/assets/signed_catalog.h"

namespace keelson::assets {
namespace fs = std::filesystem;

namespace {

// A loose folder becomes a catalog whose assets have no bundle.
CatalogSlot LooseSlot(const fs::path& root) {
  CatalogSlot slot;
  slot.catalog.id = "local";
  slot.catalog.assets = ScanContentFolder(root);
  // Resolve and BundlesFor tell a loose slot by its root, so a bundle name from the scan would
  // mean nothing here.
  for (auto& asset : slot.catalog.assets) asset.bundle.clear();
  slot.looseRoot = root;
  return slot;
}

ResourceLocator LocatorOf(const Catalog& catalog) {
  ResourceLocator locator{catalog.id, {}};
  // Addresses and labels share one set, since both are keys: assets a and b that both have the
  // label x give a, x, b.
  std::set<std::string> seen;
  for (const auto& asset : catalog.assets) {
    if (seen.insert(asset.address).second) locator.Keys.push_back(asset.address);
    for (const auto& label : asset.labels)
      if (seen.insert(label).second) locator.Keys.push_back(label);
  }
  return locator;
}

}  // namespace

OpenedContent OpenContent(const fs::path& contentPath, const ContentCache& cache,
                          const std::optional<VerifyKey>& trusted) {
  OpenedContent opened;
  // An empty path is no error: there are simply no slots.
  if (contentPath.empty()) return opened;
  std::error_code error;
  fs::path folder = BuiltContentFolder(contentPath);
  if (!fs::exists(folder / kCatalogFile, error)) {
    // A path that names catalog.json asks for built content, so a missing one is an error and not
    // a reason to scan for loose files.
    if (contentPath.filename() == kCatalogFile || !fs::is_directory(contentPath, error))
      throw ContentError("content path " + contentPath.string() +
                         " is neither a content folder nor a built catalog");
    opened.slots.push_back(LooseSlot(contentPath));
    return opened;
  }

  SignedCatalog builtIn = SignedCatalog::ReadFolder(folder, cache.Limits().maxCatalogEntries);
  if (trusted) builtIn.Verify(*trusted, (folder / kCatalogFile).string());
  CatalogSlot slot;
  slot.catalog = builtIn.catalog;
  slot.hash = builtIn.Hash();
  slot.builtFolder = folder;
  // Kept even when a cached catalog takes over below, because LocalBundle needs it to know which
  // bundles were shipped.
  slot.builtIn = builtIn.catalog;

  // A cached catalog came from the content server; it is used only when it still verifies.
  try {
    // A ContentError from reading or verifying the cached copy ends as a warning, with the slot
    // still on the built-in catalog: the slot is changed only after Verify returns.
    if (auto cached = cache.ReadCatalog(builtIn.catalog.id)) {
      if (!trusted) {
        opened.warnings.push_back("the cached catalog " + builtIn.catalog.id +
                                  " is ignored: no trusted public key is set to verify it");
      } else {
        cached->Verify(*trusted, "cached catalog " + builtIn.catalog.id);
        // A cached copy older than the shipped one loses, as when new content ships with builtAt
        // 200 over a cached 100. On a tie the cached copy wins.
        if (cached->catalog.builtAt >= builtIn.catalog.builtAt) {
          slot.catalog = cached->catalog;
          slot.hash = cached->Hash();
        }
      }
    }
  } catch (const ContentError& e) {
    opened.warnings.push_back(std::string("the cached catalog is ignored: ") + e.what());
  }
  // Unfinished downloads of bundles that the catalog in use does not list would never be resumed.
  std::set<std::string> needed;
  // Has to come after the choice between built-in and cached, or partial downloads for the chosen
  // catalog could be removed.
  for (const auto& bundle : slot.catalog.bundles) needed.insert(bundle.sha256);
  if (size_t removed = cache.RemoveStalePartials(needed))
    opened.warnings.push_back("removed " + std::to_string(removed) + " unfinished download" +
                              (removed == 1 ? "" : "s") + " that the catalog in use does not need");
  opened.slots.push_back(std::move(slot));
  return opened;
}

// Drops the old slots with their pending updates, so pointers from Find or Lookup are dead
// afterwards. The bundles in found_ stay known, as they are keyed by hash and not by slot.
void CatalogSet::Set(std::vector<CatalogSlot> slots) {
  slots_ = std::move(slots);
  Reindex();
}

void CatalogSet::Replace(SignedCatalog fetched) {
  for (auto& slot : slots_)
    if (slot.catalog.id == fetched.catalog.id) {
      // Only the target index changes in effect; lookups for loading give the same assets until
      // Settle switches the slot.
      slot.pending = std::move(fetched);
      Reindex();
      return;
    }
  throw ContentError("no catalog '" + fetched.catalog.id + "' is loaded");
}

std::vector<SignedCatalog> CatalogSet::Settle(const ContentCache& cache) {
  std::vector<SignedCatalog> settled;
  for (auto& slot : slots_) {
    if (!slot.pending) continue;
    const auto& bundles = slot.pending->catalog.bundles;
    // True for an update that lists no bundles, which therefore switches at once. With bundles A
    // and B, A shipped and B not yet cached, the whole update waits, A included.
    if (!std::all_of(bundles.begin(), bundles.end(),
                     [&](const BundleInfo& bundle) { return LocalBundle(slot, bundle, cache).has_value(); }))
      continue;
    slot.catalog = slot.pending->catalog;
    slot.hash = slot.pending->Hash();
    // The catalog and hash are copied out first, because this move empties the update.
    settled.push_back(std::move(*slot.pending));
    // A moved-from optional still holds a value, so without the reset Target() would go on
    // returning the emptied catalog.
    slot.pending.reset();
  }
  if (!settled.empty()) Reindex();
  return settled;
}

const CatalogSlot* CatalogSet::Find(std::string_view id) const {
  for (const auto& slot : slots_)
    if (slot.catalog.id == id) return &slot;
  return nullptr;
}

// Stores numbers, not pointers: asset 2 of slot 0 with address boat and label sea is listed as (0,
// 2) under both keys. The numbers fit only the catalogs they were taken from.
void CatalogSet::Reindex() {
  index_.clear();
  targetIndex_.clear();
  auto add = [](KeyIndex& index, size_t s, const Catalog& catalog) {
    for (size_t a = 0; a < catalog.assets.size(); ++a) {
      const AssetEntry& asset = catalog.assets[a];
      index[asset.address].emplace_back(s, a);
      for (const auto& label : asset.labels)
        if (label != asset.address) index[label].emplace_back(s, a);
    }
  };
  for (size_t s = 0; s < slots_.size(); ++s) {
    add(index_, s, slots_[s].catalog);
    add(targetIndex_, s, slots_[s].Target());
  }
}

std::vector<std::pair<size_t, size_t>> CatalogSet::Positions(const std::vector<std::string>& keys,
                                                             AssetType type, bool target) const {
  const KeyIndex& index = target ? targetIndex_ : index_;
  // Reads from the same catalog the chosen index was built on; position (0, 2) may be another
  // asset in the pending catalog than in the one in use.
  auto assetAt = [&](const std::pair<size_t, size_t>& at) -> const AssetEntry& {
    const CatalogSlot& slot = slots_[at.first];
    return (target ? slot.Target() : slot.catalog).assets[at.second];
  };
  std::vector<std::pair<size_t, size_t>> found;
  for (const auto& key : keys) {
    auto it = index.find(key);
    if (it == index.end()) throw ContentError("no asset has the key '" + Printable(key) + "'");
    // Checked key by key, before duplicates go, so a key whose assets an earlier key already found
    // still counts as matched, and one without a fitting asset fails the whole request.
    size_t before = found.size();
    for (const auto& at : it->second)
      if (RequestAccepts(type, assetAt(at).type)) found.push_back(at);
    if (found.size() == before)
      throw ContentError("no asset with the key '" + Printable(key) + "' can be loaded as " +
                         std::string(AssetTypeName(type)));
  }
  // In content order, each once.
  std::sort(found.begin(), found.end());
  // unique drops only neighbours, hence the sort first: (1, 0), (0, 3), (0, 3) becomes (0, 3), (1,
  // 0).
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// The pointers lead into slots_ and hold until the next Set or Settle; Replace leaves them valid.
std::vector<std::pair<const CatalogSlot*, const AssetEntry*>> CatalogSet::Lookup(
    const std::vector<std::string>& keys, AssetType type) const {
  std::vector<std::pair<const CatalogSlot*, const AssetEntry*>> result;
  for (const auto& [s, a] : Positions(keys, type, false))
    result.emplace_back(&slots_[s], &slots_[s].catalog.assets[a]);
  return result;
}

std::optional<fs::path> CatalogSet::LocalBundle(const CatalogSlot& slot, const BundleInfo& bundle,
                                                const ContentCache& cache) const {
  // Only finds are remembered. A miss is looked up on disk again next time, so a bundle downloaded
  // in between is noticed.
  if (auto it = found_.find(bundle.sha256); it != found_.end()) return it->second;
  std::optional<fs::path> file;
  // A shipped bundle counts only when its file is there too: content may ship its catalog alone.
  if (slot.builtIn)
    if (const BundleInfo* shipped = slot.builtIn->FindBundle(bundle.name);
        shipped && shipped->sha256 == bundle.sha256) {
      std::error_code error;
      fs::path shippedFile = slot.builtFolder / kBundleFolder / bundle.name;
      // With an error code, file_size reports a missing file instead of throwing; the cache is
      // then tried.
      if (fs::file_size(shippedFile, error) == bundle.size && !error) file = shippedFile;
    }
  if (!file && cache.HasBundle(bundle)) file = cache.BundlePath(bundle);
  if (file) found_.emplace(bundle.sha256, *file);
  return file;
}

// The entry has to come from the slot's catalog in use, since its bundle is looked up there and
// not in a pending update.
ResolvedAsset CatalogSet::Resolve(const CatalogSlot& slot, const AssetEntry& entry, AssetType type,
                                  const ContentCache& cache) const {
  ResolvedAsset resolved;
  resolved.entry = entry;
  resolved.requestedType = type;
  std::string typeName(AssetTypeName(type));
  if (slot.Loose()) {
    resolved.source.looseRoot = slot.looseRoot;
    resolved.locationKey = "loose\n" + slot.looseRoot.string() + "\n" + entry.path + "\n" + typeName;
    return resolved;
  }
  const BundleInfo* bundle = slot.catalog.FindBundle(entry.bundle);
  auto file = bundle ? LocalBundle(slot, *bundle, cache) : std::nullopt;
  if (!file)
    throw ContentError("the bundle " + entry.bundle + " of '" + Printable(entry.address) +
                       "' is not downloaded: download the dependencies of its keys first");
  resolved.source.bundleFile = *file;
  resolved.source.bundle = *bundle;
  // Built from the bundle's hash and not its name, so an asset keeps its key across an update that
  // leaves its bundle unchanged, and gets a new one when the bundle's content changes.
  resolved.locationKey = "bundle\n" + bundle->sha256 + "\n" + resolved.entry.path + "\n" + typeName;
  return resolved;
}

std::vector<CatalogSet::NeededBundle> CatalogSet::BundlesFor(const std::vector<std::string>& keys,
                                                             const ContentCache& cache) const {
  std::vector<NeededBundle> needed;
  std::set<std::string> seen;
  // The positions are those of the target catalogs, so they must be read through Target() below.
  for (const auto& [s, a] : Positions(keys, AssetType::Bytes, true)) {
    const CatalogSlot& slot = slots_[s];
    if (slot.Loose()) continue;
    const Catalog& target = slot.Target();
    const BundleInfo* bundle = target.FindBundle(target.assets[a].bundle);
    // Two assets in one bundle, or two bundles with the same hash, ask for one download.
    if (!bundle || !seen.insert(bundle->sha256).second) continue;
    needed.push_back({*bundle, LocalBundle(slot, *bundle, cache).has_value()});
  }
  return needed;
}

std::vector<ResourceLocator> CatalogSet::Locators() const {
  std::vector<ResourceLocator> locators;
  for (const auto& slot : slots_) locators.push_back(LocatorOf(slot.catalog));
  return locators;
}

ResourceLocator CatalogSet::TargetLocator(std::string_view id) const {
  const CatalogSlot* slot = Find(id);
  if (!slot) throw ContentError("no catalog '" + std::string(id) + "' is loaded");
  // Without a pending update this equals the slot's entry in Locators().
  return LocatorOf(slot->Target());
}

}  // namespace keelson::assets
