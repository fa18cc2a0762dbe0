/*
 * Tracks content scenes through their life: Add registers a loaded record, Activate builds its
 * engine scene, and Unload gives the held keys back to the asset table. Records are held weakly,
 * so ReleaseVanished first drops the expired ones, then unloads activated records whose engine
 * scene is gone.
 */
#include "platform/assets/scene_records.h"

namespace keelson::assets {

void SceneRecords::Add(const std::shared_ptr<SceneRecord>& record) {
  record->loaded = true;
  records_.push_back(record);
}

void SceneRecords::Activate(const std::shared_ptr<SceneRecord>& record) {
  std::string origin = "scene " + record->name;
  engine::Scene* built = nullptr;
  std::vector<engine::SceneObject*> roots;
  try {
    engine::Scene& scene =
        engine::SceneManager::Load(record->name, engine::SceneLoadMode::Additive, [&](engine::Scene& s) {
          // Noted before building, so that a throw from BuildInactive still lets the catch block
          // unload the half-built scene.
          built = &s;
          roots = BuildInactive(*record->description, record->assets, origin);
        });
    record->scene = scene.GetHandle();
  } catch (...) {
    if (built) engine::SceneManager::Unload(*built);
    throw;
  }
  if (record->mode == engine::SceneLoadMode::Single) {
    for (engine::Scene* other : engine::SceneManager::Loaded())
      if (other != built && !other->IsPersistent()) engine::SceneManager::Unload(*other);
    engine::SceneManager::SetActive(*built);
  }
  record->activated = true;
  ActivateRoots(*record->description, roots);
  ReleaseVanished();
}

void SceneRecords::Unload(SceneRecord& record) {
  record.unloaded = true;
  // Moving the keys out leaves the record's list empty, so a second call hands over no keys.
  auto held = std::move(record.heldKeys);
  record.assets.clear();
  table_.Release(held);
}

void SceneRecords::ReleaseVanished() {
  std::erase_if(records_, [](const std::weak_ptr<SceneRecord>& weak) { return weak.expired(); });
  for (auto& weak : records_)
    if (auto other = weak.lock(); other && other->activated && !other->unloaded && !other->scene)
      Unload(*other);
}

}  // namespace keelson::assets
