#pragma once
// The scenes loaded from content, each with the asset references it holds: activating one builds its
// engine scene, unloading one gives its references back, and the scenes that a single load destroyed
// give theirs back too. Main thread only; the assets are loaded before a record gets here.
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_table.h"
#include "platform/assets/content_system.h"
#include "platform/assets/scene_builder.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene.h"

namespace keelson::assets {

class SceneRecord {
 public:
  std::string address;
  std::string name;
  engine::SceneLoadMode mode = engine::SceneLoadMode::Single;
  std::shared_ptr<const SceneDescription> description;
  ResolvedAssets assets;
  std::vector<std::string> heldKeys;  // the references the scene's assets hold
  engine::Handle<engine::Scene> scene;
  bool loaded = false;
  bool activated = false;
  bool unloaded = false;
  std::weak_ptr<ContentSystem::Impl> system;
};

class SceneRecords {
 public:
  explicit SceneRecords(AssetTable& table) : table_(table) {}

  // A scene whose assets are loaded (and held in `heldKeys`); it is loaded from now on.
  void Add(const std::shared_ptr<SceneRecord>& record);
  // Builds the scene's objects into a new engine scene, inactive, beside the loaded ones: a description
  // that cannot be built leaves every loaded scene as it was (and throws ContentError). Only then does a
  // single load unload the others, and the new objects come to life.
  void Activate(const std::shared_ptr<SceneRecord>& record);
  // Gives back the references the scene holds; its engine scene is the caller's.
  void Unload(SceneRecord& record);
  // Scenes whose engine scene went (a single load destroyed it) give their assets back.
  void ReleaseVanished();

 private:
  AssetTable& table_;
  std::vector<std::weak_ptr<SceneRecord>> records_;
};

}  // namespace keelson::assets
