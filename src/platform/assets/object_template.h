#pragma once
// An object template: a description of one object tree, with the assets its fields name already
// loaded. Instances are built through the engine; the template stays what it was.
#include <memory>

#include "platform/assets/assets.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_description.h"

namespace keelson::assets {

class ObjectTemplate final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::ObjectTemplate;
  ObjectTemplate(std::string name, std::shared_ptr<const SceneDescription> description, ResolvedAssets assets)
      : Asset(std::move(name), kType), description_(std::move(description)), assets_(std::move(assets)) {}

  const SceneDescription& Description() const { return *description_; }
  const ResolvedAssets& Assets() const { return assets_; }

  // A new object tree in the active scene (under `parent` when given). Throws ContentError naming the
  // template and what is wrong; nothing is left behind then.
  engine::SceneObject& Instantiate(engine::SceneObject* parent = nullptr) const {
    return *BuildObjects(*description_, assets_, "template " + Name(), parent).front();
  }

 private:
  std::shared_ptr<const SceneDescription> description_;
  ResolvedAssets assets_;
};

}  // namespace keelson::assets
