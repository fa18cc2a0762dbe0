/*
 * Turns a catalog's JSON text into a checked Catalog and back. Parse stops at the first problem
 * with a ContentError that begins with the origin, so a caller never gets a half-filled catalog.
 * Bundles are read before assets, because each asset's bundle name is looked up among them through
 * FindBundle. Parse also fills the index that makes this lookup quick.
 */
#include "platform/assets/catalog.h"

#include <nlohmann/json.hpp>

#include "platform/assets/content_error.h"
#include "platform/assets/content_path.h"
#include "platform/assets/json_reader.h"
#include "platform/assets/printable.h"
#include "platform/assets/sha256.h"

namespace keelson::assets {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(std::string_view origin, const std::string& what) {
  throw ContentError(std::string(origin) + ": " + what);
}

// Pairs a json type test with the name used in the error message, so that Field can check for any
// of these kinds with one piece of code.
struct Kind {
  bool (json::*test)() const noexcept;
  const char* name;
};
constexpr Kind kString{&json::is_string, "string"};
constexpr Kind kArray{&json::is_array, "array"};
constexpr Kind kInteger{&json::is_number_integer, "integer"};
// Unlike kInteger, this refuses negative numbers, so a size below zero cannot wrap round to a huge
// uint64_t.
constexpr Kind kUnsigned{&json::is_number_unsigned, "unsigned integer"};

// A missing field and one of the wrong type fail with the same message. The result refers into
// `object` and lives no longer than it does.
const json& Field(const json& object, const char* key, Kind kind, std::string_view origin,
                  const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !((*it).*kind.test)())
    Fail(origin, where + " needs the field \"" + key + "\" of type " + kind.name);
  return *it;
}

std::string StringField(const json& object, const char* key, std::string_view origin,
                        const std::string& where) {
  return Field(object, key, kString, origin, where).get<std::string>();
}

// A list of exactly maxEntries passes.
void CheckCount(const json& list, const char* what, size_t maxEntries, std::string_view origin) {
  if (list.size() > maxEntries)
    Fail(origin, "lists " + std::to_string(list.size()) + " " + what + ", more than the " +
                     std::to_string(maxEntries) + " allowed");
}

}  // namespace

Catalog Catalog::Parse(std::string_view text, std::string_view origin, size_t maxEntries) {
  // A catalog is four levels deep; its values are counted before the lists' own limits are checked.
  constexpr size_t kValuesPerEntry = 32;
  // The factor 2 covers the two lists, bundles and assets. For maxEntries = 1000 the allowance is
  // 1024 + 2 * 32 * 1000 = 65024 values.
  json root = ParseJson(text, origin, {16, 1024 + 2 * kValuesPerEntry * maxEntries});
  if (!root.is_object()) Fail(origin, "is not a JSON object");
  // Checked ahead of the other fields, so that a catalog of another format is reported as such and
  // not as one with missing fields.
  auto format = Field(root, "format", kInteger, origin, "the catalog").get<int64_t>();
  if (format != kFormat)
    Fail(origin, "has format " + std::to_string(format) + ", expected " + std::to_string(kFormat));

  Catalog catalog;
  catalog.id = StringField(root, "id", origin, "the catalog");
  if (!IsSafeName(catalog.id)) Fail(origin, "catalog id '" + Printable(catalog.id) + "' is not a safe name");
  catalog.builtAt = Field(root, "builtAt", kInteger, origin, "the catalog").get<int64_t>();

  const json& bundles = Field(root, "bundles", kArray, origin, "the catalog");
  const json& assets = Field(root, "assets", kArray, origin, "the catalog");
  CheckCount(bundles, "bundles", maxEntries, origin);
  CheckCount(assets, "assets", maxEntries, origin);
  uint64_t total = 0;
  for (size_t i = 0; i < bundles.size(); ++i) {
    std::string where = "bundle " + std::to_string(i);
    if (!bundles[i].is_object()) Fail(origin, where + " is not an object");
    BundleInfo bundle;
    bundle.name = StringField(bundles[i], "name", origin, where);
    if (!IsSafeName(bundle.name))
      Fail(origin, "bundle name '" + Printable(bundle.name) + "' is not a safe file name");
    // `i` is also the bundle's position in catalog.bundles, since each pass either appends one
    // bundle or throws. Skipping an entry instead would put the index out of step. The name has
    // passed IsSafeName by now, so the messages from here on use it without Printable.
    if (!catalog.bundleIndex_.emplace(bundle.name, i).second)
      Fail(origin, "bundle '" + bundle.name + "' is listed twice");
    bundle.size = Field(bundles[i], "size", kUnsigned, origin, where).get<uint64_t>();
    if (bundle.size > kMaxBundleSize)
      Fail(origin, "bundle '" + bundle.name + "' has the impossible size " + std::to_string(bundle.size));
    // Each size is bounded before it is added and the total is checked after each addition, so the
    // sum never exceeds kMaxTotalSize + kMaxBundleSize. Those two together must fit in 64 bits.
    total += bundle.size;
    if (total > kMaxTotalSize)
      Fail(origin, "the bundles' sizes add up to more than " + std::to_string(kMaxTotalSize) + " bytes");
    bundle.sha256 = StringField(bundles[i], "sha256", origin, where);
    if (!IsSha256Hex(bundle.sha256)) Fail(origin, "bundle '" + bundle.name + "' has a malformed sha256");
    catalog.bundles.push_back(std::move(bundle));
  }

  for (size_t i = 0; i < assets.size(); ++i) {
    std::string where = "asset " + std::to_string(i);
    if (!assets[i].is_object()) Fail(origin, where + " is not an object");
    AssetEntry asset;
    asset.address = StringField(assets[i], "address", origin, where);
    asset.name = StringField(assets[i], "name", origin, where);
    std::string type = StringField(assets[i], "type", origin, where);
    auto parsedType = ParseAssetType(type);
    if (!parsedType) Fail(origin, where + " has the unknown type '" + Printable(type) + "'");
    asset.type = *parsedType;
    for (const json& label : Field(assets[i], "labels", kArray, origin, where)) {
      if (!label.is_string()) Fail(origin, where + " has a label that is not a string");
      asset.labels.push_back(label.get<std::string>());
    }
    asset.bundle = StringField(assets[i], "bundle", origin, where);
    // The bundle list is complete at this point, so a name that is not found is an error and not
    // merely a later entry.
    if (!catalog.FindBundle(asset.bundle))
      Fail(origin, where + " ('" + Printable(asset.address) + "') names the unlisted bundle '" +
                       Printable(asset.bundle) + "'");
    asset.path = StringField(assets[i], "path", origin, where);
    if (auto problem = RelativePathProblem(asset.path))
      Fail(origin, where + " ('" + Printable(asset.address) + "') has a path that " + *problem);
    catalog.assets.push_back(std::move(asset));
  }
  return catalog;
}

std::string Catalog::ToJson() const {
  // Starts as an explicit array so that an empty list is written as [] and not null, which Parse
  // would refuse.
  json bundleList = json::array();
  for (const auto& b : bundles)
    bundleList.push_back({{"name", b.name}, {"size", b.size}, {"sha256", b.sha256}});
  json assetList = json::array();
  // AssetTypeName writes the names that ParseAssetType reads back. The entries keep the order of
  // the vectors.
  for (const auto& a : assets)
    assetList.push_back({{"address", a.address},
                         {"name", a.name},
                         {"type", AssetTypeName(a.type)},
                         {"labels", a.labels},
                         {"bundle", a.bundle},
                         {"path", a.path}});
  json root = {
      {"format", kFormat}, {"id", id}, {"builtAt", builtAt}, {"bundles", bundleList}, {"assets", assetList}};
  // Indents by one space. dump throws its own json exception, not ContentError, when a string is
  // not valid UTF-8.
  return root.dump(1) + "\n";
}

// The result points into `bundles` and is good until that vector changes.
const BundleInfo* Catalog::FindBundle(std::string_view name) const {
  // The index is used only while it has as many names as there are bundles. A catalog whose
  // bundles were filled in without Parse has an empty index and is searched from front to back.
  if (!bundleIndex_.empty() && bundleIndex_.size() == bundles.size()) {
    auto it = bundleIndex_.find(std::string(name));
    if (it == bundleIndex_.end()) return nullptr;
    // Confirms that the indexed position still holds this name. If the list was reordered after
    // parsing, the search below finds the bundle.
    if (bundles[it->second].name == name) return &bundles[it->second];
  }
  for (const auto& b : bundles)
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace keelson::assets
