#pragma once
// A catalog lists every asset (address, name, type, labels, where it is stored) and every bundle (file
// name, size, SHA-256) of one body of content. A built catalog is a JSON text signed as a whole; the
// signature and the text's hash travel beside it as catalog.sig and catalog.hash.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/asset_type.h"
#include "platform/assets/content_limits.h"

namespace keelson::assets {

struct BundleInfo {
  std::string name;  // a safe file name, e.g. "scripts.zip"
  uint64_t size = 0;
  std::string sha256;
};

struct AssetEntry {
  std::string address;
  std::string name;  // the file stem: the engine asset name
  AssetType type = AssetType::Bytes;
  std::vector<std::string> labels;
  std::string bundle;  // empty for a loose folder
  std::string path;    // relative path in the source folder, also the entry name in the bundle
};

struct Catalog {
  static constexpr int kFormat = 1;
  std::string id;
  int64_t builtAt = 0;  // seconds since the epoch
  std::vector<BundleInfo> bundles;
  std::vector<AssetEntry> assets;

  // Throws ContentError naming `origin` and the faulty field. Checks that names and paths are safe,
  // hashes well-formed, sizes possible, every asset's bundle listed, and that there are no more than
  // `maxEntries` bundles and no more than `maxEntries` assets.
  static Catalog Parse(std::string_view json, std::string_view origin,
                       size_t maxEntries = ContentLimits{}.maxCatalogEntries);
  std::string ToJson() const;
  // By name: through the index that Parse builds, else (a catalog being put together) by a scan.
  const BundleInfo* FindBundle(std::string_view name) const;

  // No bundle is larger, and no catalog's bundles together: sizes beyond these are lies, and their
  // sums would overflow.
  static constexpr uint64_t kMaxBundleSize = uint64_t{1} << 40;
  static constexpr uint64_t kMaxTotalSize = uint64_t{1} << 50;

 private:
  std::unordered_map<std::string, size_t> bundleIndex_;
};

// File names of built content, in its output folder and on the content server.
inline constexpr std::string_view kCatalogFile = "catalog.json";
inline constexpr std::string_view kSignatureFile = "catalog.sig";
inline constexpr std::string_view kHashFile = "catalog.hash";
inline constexpr std::string_view kBundleFolder = "bundles";

}  // namespace keelson::assets
