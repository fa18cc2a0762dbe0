/*
 * Keeps the tree of scene objects consistent: who owns an object, where it hangs, which scene it
 * belongs to and whether it is active. The engine's object table owns every object, while scenes
 * and parents list them by plain pointer. Moves go through DetachFromParentOrScene and then
 * AttachTo, which also carries the scene down the subtree. Changes of activity or parent end in
 * RefreshActivation, which walks down to the components.
 */
#include "platform/engine/scene_object.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/component.h"
#include "platform/engine/draw_changes.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/engine_log.h"

namespace keelson::engine {

SceneObject::SceneObject(std::string name, Scene& scene) : name_(std::move(name)), scene_(&scene) {}
SceneObject::~SceneObject() = default;

SceneObject& SceneObject::Create(std::string name) {
  auto& state = EngineState();
  Scene& scene = *state.active;
  std::unique_ptr<SceneObject> object(new SceneObject(std::move(name), scene));
  // Taken before the move below empties the pointer; the object itself stays where it is.
  SceneObject& ref = *object;
  scene.roots_.push_back(&ref);
  state.objects.emplace(ref.Id().index, std::move(object));
  return ref;
}

namespace {
// Checks a whole level before going deeper, so a root named "X" wins over an "X" under an earlier
// root. Inactive objects hide their subtrees.
SceneObject* FindIn(const std::vector<SceneObject*>& objects, std::string_view name) {
  for (auto* o : objects)
    if (o->ActiveInHierarchy() && o->Name() == name) return o;
  for (auto* o : objects)
    if (o->ActiveInHierarchy())
      if (auto* found = FindIn(o->Children(), name)) return found;
  return nullptr;
}
}  // namespace

SceneObject* SceneObject::Find(std::string_view name) {
  for (auto* scene : SceneManager::Loaded())
    if (auto* found = FindIn(scene->Roots(), name)) return found;
  return nullptr;
}

bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActivation();
}

void SceneObject::SetLayer(int32_t layer) {
  if (layer < 0 || layer > 31)
    throw std::out_of_range("SetLayer: a layer is 0 to 31, not " + std::to_string(layer));
  layer_ = layer;
  DrawChanges::Note();  // cameras see by layer
}

void SceneObject::RefreshActivation() {
  // Indexes, not iterators: hooks run from here may add components and reallocate the vector.
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->RefreshActivation();
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActivation();
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  // The owner must be set before the refresh below, whose hooks may use it.
  component->owner_ = this;
  Component& ref = *component;
  components_.push_back(std::move(component));
  ref.RefreshActivation();
}

void SceneObject::DestroyComponent(Component& component) {
  component.EndLife();
  std::erase_if(components_, [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
}

void SceneObject::MarkSurviveSceneChanges() {
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  Scene& persistent = SceneManager::Persistent();
  if (root->scene_ == &persistent) return;
  root->DetachFromParentOrScene();
  root->AttachTo(nullptr, persistent);
}

// Leaves scene_ as it was, so AttachTo or the object's end must follow.
void SceneObject::DetachFromParentOrScene() {
  auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  std::erase(siblings, this);
  parent_ = nullptr;
}

void SceneObject::AttachTo(SceneObject* parent, Scene& scene) {
  parent_ = parent;
  (parent ? parent->children_ : scene.roots_).push_back(this);
  transform_.MarkMoved();
  SetSceneRecursive(parent ? *parent->scene_ : scene);
}

void SceneObject::SetSceneRecursive(Scene& scene) {
  scene_ = &scene;
  for (auto* child : children_) child->SetSceneRecursive(scene);
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
  // Starts at the new parent itself, so passing this object throws too, before anything has
  // changed.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) throw std::invalid_argument("SetParent: \"" + name_ + "\" cannot be its own descendant");
  // Read while still under the old parent; after the move they would give different values.
  const Vector3 position = transform_.Position();
  const Quaternion rotation = transform_.Rotation();
  const Vector3 scale = transform_.LossyScale();
  Scene& scene = *scene_;
  DetachFromParentOrScene();
  AttachTo(parent, scene);
  if (keepWorld) {
    transform_.SetPosition(position);
    transform_.SetRotation(rotation);
    const Vector3 parentScale = parent ? parent->transform_.LossyScale() : Vector3{1, 1, 1};
    // World scale 6 under a parent of scale 2 becomes local 3. A parent scale of 0 keeps the world
    // value, avoiding a division by zero.
    auto divide = [](float a, float b) { return b == 0 ? a : a / b; };
    transform_.SetLocalScale(
        {divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z)});
  }
  RefreshActivation();
}

void SceneObject::Destroy() {
  if (destroyPending_) return;
  destroyPending_ = true;
  // Queued once, thanks to the flag.
  EngineState().pendingObjectDestroys.push_back(GetHandle());
}

void SceneObject::DestroyImmediate() {
  if (destroying_) return;
  destroying_ = true;
  // A copy, because each child removes itself from children_ as it goes.
  const auto children = children_;
  for (auto* child : children) child->DestroyImmediate();
  // Last added ends first; the bound is checked again because ending one component may remove
  // others.
  for (size_t i = components_.size(); i-- > 0;)
    if (i < components_.size()) components_[i]->EndLife();
  DetachFromParentOrScene();
  EngineState().objects.erase(Id().index);  // frees this object and its components
}

}  // namespace keelson::engine
