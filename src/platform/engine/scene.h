#pragma once
// Scenes: trees of scene objects. The engine always has one persistent scene (objects marked to
// survive scene changes live there) and one active scene, where new objects are created.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine_object.h"

namespace keelson::engine {

class SceneObject;

class Scene final : public EngineObject {
 public:
  const std::string& Name() const { return name_; }
  const std::vector<SceneObject*>& Roots() const { return roots_; }
  bool IsLoaded() const { return loaded_; }
  bool IsPersistent() const { return persistent_; }
  Handle<Scene> GetHandle() const { return Handle<Scene>(Id()); }

 private:
  friend class SceneObject;
  friend class SceneManager;
  friend class Engine;
  Scene(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}

  std::string name_;
  bool persistent_;
  bool loaded_ = true;
  std::vector<SceneObject*> roots_;
};

enum class SceneLoadMode { Single, Additive };

class SceneManager {
 public:
  // Fills a new scene with its objects (the content system builds them from a description).
  using Builder = std::function<void(Scene&)>;

  // Single: every object not marked to survive is destroyed and every other scene unloaded first; the
  // new scene becomes active. Additive: the new scene joins the loaded ones. Objects that the builder
  // creates go into the new scene.
  static Scene& Load(std::string name, SceneLoadMode mode, const Builder& builder);
  // Destroys the scene's objects and forgets it. The persistent scene cannot be unloaded; the active
  // scene's role passes to another loaded scene.
  static void Unload(Scene& scene);

  static Scene& Active();
  static void SetActive(Scene& scene);
  static Scene& Persistent();
  // Loaded scenes in load order, the persistent scene last.
  static std::vector<Scene*> Loaded();
  static Scene* FindByName(std::string_view name);
};

}  // namespace keelson::engine
