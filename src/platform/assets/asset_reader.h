#pragma once
// The worker side of a load: the bytes of one asset, read from its loose file or bundle, turned into
// the form the request asked for. Object templates and scenes come back as parsed descriptions, whose
// own assets the main thread loads next.
#include <memory>

#include "platform/assets/assets.h"
#include "platform/assets/bundle_shelf.h"
#include "platform/assets/catalog_set.h"
#include "platform/assets/scene_description.h"

namespace keelson::assets {

struct ReadResult {
  std::shared_ptr<Asset> asset;                         // a finished asset, or
  std::shared_ptr<const SceneDescription> description;  // a template's or scene's description
};

// Decoded images take their bytes from `images`. Throws ContentError naming the asset and what went wrong.
ReadResult ReadAsset(const ResolvedAsset& resolved, BundleShelf& shelf, ImageBudget& images);

}  // namespace keelson::assets
