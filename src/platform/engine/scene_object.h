#pragma once
// A scene object: a named node of a scene's tree with a transform and components. It is owned by the
// engine; everyone else holds a Handle<SceneObject>.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine_object.h"
#include "platform/engine/transform.h"

namespace keelson::engine {

class Scene;

enum HideFlags : uint32_t { HideNone = 0, HideInHierarchy = 1 };

class SceneObject final : public EngineObject {
 public:
  // Creates an active object at the root of the active scene.
  static SceneObject& Create(std::string name);
  // The first active object with this name in the loaded scenes (roots first, then depth first).
  static SceneObject* Find(std::string_view name);

  Handle<SceneObject> GetHandle() const { return Handle<SceneObject>(Id()); }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  // The rendering layer, 0 to 31.
  int32_t Layer() const { return layer_; }
  void SetLayer(int32_t layer);

  uint32_t GetHideFlags() const { return hideFlags_; }
  void SetHideFlags(uint32_t flags) { hideFlags_ = flags; }

  // Moves this object's root to the engine's persistent scene, which scene changes never unload.
  void MarkSurviveSceneChanges();

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  SceneObject* Parent() const { return parent_; }
  const std::vector<SceneObject*>& Children() const { return children_; }
  // A null parent makes it a root of its current scene. keepWorld keeps the world position, rotation
  // and scale. Throws when the parent is this object or one of its descendants.
  void SetParent(SceneObject* parent, bool keepWorld = true);
  Scene& GetScene() const { return *scene_; }

  // Adds a component; its creation hook runs (and its enable hook, when active) before this returns.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->frameHooks_ = Component::FrameHooksOf<T>();
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Deferred: destroyed at the end of the current frame, with its children and components.
  void Destroy();
  // At once. Must not be called from inside one of this object's own callbacks.
  void DestroyImmediate();
  bool DestructionPending() const { return destroyPending_; }

  ~SceneObject() override;

 private:
  friend class Engine;
  friend class Scene;
  friend class Component;
  explicit SceneObject(std::string name, Scene& scene);

  void Attach(std::unique_ptr<Component> component);
  void DestroyComponent(Component& component);
  void DetachFromParentOrScene();
  void AttachTo(SceneObject* parent, Scene& scene);
  void RefreshActivation();
  void SetSceneRecursive(Scene& scene);

  std::string name_;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  bool destroying_ = false;
  uint32_t hideFlags_ = HideNone;
  int32_t layer_ = 0;
  Transform transform_{*this};
  Scene* scene_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace keelson::engine
