/*
 * Loads, unloads and finds scenes in the engine's shared state, and walks the active objects in
 * them. A scene that goes away is first emptied, then marked as not loaded, then announced, and
 * only then freed, so listeners still receive a live Scene. Load makes the new scene active while
 * the builder runs, because SceneObject::Create puts objects into the active scene.
 */
#include "platform/engine/scene.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/engine_internal.h"
#include "platform/engine/scene_object.h"

namespace keelson::engine {

namespace {
// Rereads the list each turn because DestroyImmediate takes the root out of it, which would
// invalidate an iterator.
void DestroyRoots(Scene& scene) {
  while (!scene.Roots().empty()) scene.Roots().back()->DestroyImmediate();
}
}  // namespace

Scene& SceneManager::Load(std::string name, SceneLoadMode mode, const Builder& builder) {
  auto& state = EngineState();
  if (mode == SceneLoadMode::Single) {
    for (auto& scene : state.scenes)
      if (!scene->persistent_) DestroyRoots(*scene);
    for (auto& scene : state.scenes)
      if (!scene->persistent_) {
        scene->loaded_ = false;
        NotifySceneUnloaded(*scene);
      }
    std::erase_if(state.scenes, [](const std::unique_ptr<Scene>& s) { return !s->persistent_; });
  }
  state.scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name), false)));
  Scene& scene = *state.scenes.back();
  // After a Single load this may point to a scene already freed, so the test below must check the
  // mode before it reads loaded_.
  Scene* previous = state.active;
  state.active = &scene;
  if (builder) builder(scene);
  if (mode == SceneLoadMode::Additive && previous && previous->loaded_) state.active = previous;
  NotifySceneLoaded(scene);
  return scene;
}

void SceneManager::Unload(Scene& scene) {
  auto& state = EngineState();
  if (scene.persistent_) throw std::invalid_argument("the persistent scene cannot be unloaded");
  DestroyRoots(scene);
  scene.loaded_ = false;
  NotifySceneUnloaded(scene);
  // Must be read before the erase, which frees the scene and leaves the reference dangling.
  const bool wasActive = state.active == &scene;
  std::erase_if(state.scenes, [&](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
  if (wasActive) {
    // Another loaded scene takes over; with none left, an empty one is made so new objects have a home.
    Scene* next = nullptr;
    // The loop has no break, so the latest loaded scene wins: with A, B and C loaded, unloading an
    // active A activates C.
    for (auto& s : state.scenes)
      if (!s->persistent_) next = s.get();
    if (!next) {
      state.scenes.push_back(std::unique_ptr<Scene>(new Scene("Untitled", false)));
      next = state.scenes.back().get();
    }
    state.active = next;
  }
}

Scene& SceneManager::Active() { return *EngineState().active; }

void SceneManager::SetActive(Scene& scene) {
  if (scene.persistent_ || !scene.loaded_) throw std::invalid_argument("only a loaded scene can be active");
  EngineState().active = &scene;
}

Scene& SceneManager::Persistent() { return *EngineState().persistent; }

std::vector<Scene*> SceneManager::Loaded() {
  std::vector<Scene*> scenes;
  for (auto& s : EngineState().scenes)
    if (!s->persistent_) scenes.push_back(s.get());
  scenes.push_back(EngineState().persistent);
  return scenes;
}

// When names repeat, the scene loaded first is returned; the persistent one is tried last.
Scene* SceneManager::FindByName(std::string_view name) {
  for (auto* s : Loaded())
    if (s->Name() == name) return s;
  return nullptr;
}

}  // namespace keelson::engine

#include "platform/engine/find.h"

namespace keelson::engine {

namespace {
// Depth first, parent before children. An inactive object hides its whole subtree, and a false
// from the visitor at any depth stops the entire walk.
bool Visit(const std::vector<SceneObject*>& objects, const std::function<bool(SceneObject&)>& visit) {
  for (auto* o : objects) {
    if (!o->ActiveSelf()) continue;
    if (!visit(*o) || !Visit(o->Children(), visit)) return false;
  }
  return true;
}
}  // namespace

void ForEachActiveObject(const std::function<bool(SceneObject&)>& visit) {
  for (auto* scene : SceneManager::Loaded())
    if (!Visit(scene->Roots(), visit)) return;
}

}  // namespace keelson::engine
