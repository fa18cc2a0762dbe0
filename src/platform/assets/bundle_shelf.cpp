#include "platform/assets/bundle_shelf.h"

#include "platform/assets/content_error.h"
#include "platform/assets/sha256.h"

namespace keelson::assets {

std::shared_ptr<BundleReader> BundleShelf::Open(const std::filesystem::path& file, const BundleInfo& bundle) {
  // Held while a bundle is opened and hashed: the other readers need the same bundle and wait for it
  // rather than hash it again.
  std::lock_guard lock(mutex_);
  if (auto it = open_.find(file); it != open_.end()) return it->second;
  std::error_code error;
  if (!std::filesystem::exists(file, error))
    throw ContentError("bundle " + bundle.name + " is missing: " + file.string());
  auto reader = std::make_shared<BundleReader>(file, limits_);
  // The hash is taken over the very bytes that will be read.
  if (reader->Bytes().size() != bundle.size || Sha256Hex(reader->Bytes()) != bundle.sha256)
    throw ContentError("bundle " + bundle.name + " at " + file.string() +
                       " does not match its catalog's size and SHA-256");
  return open_.emplace(file, std::move(reader)).first->second;
}

}  // namespace keelson::assets
