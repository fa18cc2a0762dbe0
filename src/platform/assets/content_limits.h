#pragma once
// Limits on what downloaded content may ask of the host. Signed content is still outside input: a
// signature says who made it, not that it is sane.
#include <cstddef>
#include <cstdint>

namespace keelson::assets {

struct ContentLimits {
  // Bundles, and assets, that one catalog may list.
  size_t maxCatalogEntries = 100'000;
  // Bytes one bundle entry may inflate to.
  uint64_t maxEntryBytes = uint64_t{256} << 20;
  // Bytes all entries of one bundle may inflate to: this many times the bundle's own size plus the
  // slack (a small bundle of one silent sound inflates a hundredfold), and never more than
  // maxBundleBytes.
  uint64_t maxInflationRatio = 200;
  uint64_t inflationSlackBytes = uint64_t{16} << 20;
  uint64_t maxBundleBytes = uint64_t{2} << 30;
  // Decoded images (image_budget.h): the longest side, the renderer's largest texture (the host sets
  // it from the renderer; this is the renderer without pixels' own), and the decoded bytes of every
  // image alive at once.
  int maxImageSide = 8192;
  uint64_t maxDecodedImageBytes = uint64_t{512} << 20;
};

}  // namespace keelson::assets
