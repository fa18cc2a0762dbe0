#pragma once
// Open bundles, shared by the worker threads. A bundle is checked against its size and SHA-256 the
// first time it is opened, so that nothing is read from a file that does not match its catalog.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/assets/bundle.h"
#include "platform/assets/catalog.h"
#include "platform/assets/content_limits.h"

namespace keelson::assets {

class BundleShelf {
 public:
  explicit BundleShelf(ContentLimits limits = {}) : limits_(limits) {}
  // Throws ContentError naming the bundle when the file is missing or does not match.
  std::shared_ptr<BundleReader> Open(const std::filesystem::path& file, const BundleInfo& bundle);

 private:
  ContentLimits limits_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::shared_ptr<BundleReader>> open_;
};

}  // namespace keelson::assets
