// libFuzzer target for the catalog reader: any text is either a catalog within the limits or a
// ContentError, and an accepted catalog writes out to a text that reads back as the same catalog.
// Anything else thrown, a crash or a sanitizer report is a fault.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/assets/catalog.h"
#include "platform/assets/content_error.h"

using namespace keelson::assets;

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "catalog fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr size_t kMaxEntries = 1000;  // small, so that the fuzzer reaches the limit
  Catalog catalog;
  try {
    catalog = Catalog::Parse(text, "fuzz", kMaxEntries);
  } catch (const ContentError&) {
    return 0;
  }
  Require(catalog.bundles.size() <= kMaxEntries && catalog.assets.size() <= kMaxEntries, "too many entries");
  uint64_t total = 0;
  for (const auto& bundle : catalog.bundles) {
    Require(bundle.size <= Catalog::kMaxBundleSize, "an impossible size was accepted");
    Require(catalog.FindBundle(bundle.name) == &bundle, "the index does not find a bundle");
    total += bundle.size;
  }
  Require(total <= Catalog::kMaxTotalSize, "an impossible total was accepted");
  for (const auto& asset : catalog.assets) Require(catalog.FindBundle(asset.bundle), "an unlisted bundle");
  std::string written = catalog.ToJson();
  Catalog again = Catalog::Parse(written, "fuzz again", kMaxEntries);
  Require(again.ToJson() == written, "a catalog does not read back as itself");
  return 0;
}
