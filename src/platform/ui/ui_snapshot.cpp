/*
 * Remembers which packages, root children and tweens exist at one moment, and later removes those
 * that have appeared since. Take stores weak pointers, so a snapshot keeps nothing alive;
 * ReleaseAdded compares the live lists with them by identity. Views that scene panels show are
 * exempt.
 */
#include "platform/ui/ui_snapshot.h"

#include <algorithm>
#include <string>

#include "platform/engine/find.h"
#include "platform/tween/tween_system.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_stage.h"

namespace keelson::ui {
namespace {

// An expired entry locks to null and so cannot match a live object. A null `p` would match one,
// which is why callers pass live pointers.
template <class T>
bool Holds(const std::vector<std::weak_ptr<T>>& list, const T* p) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::weak_ptr<T>& w) { return w.lock().get() == p; });
}

std::vector<const Object*> PanelViews() {
  std::vector<const Object*> views;
  engine::ForEachActiveObject([&](engine::SceneObject& object) {
    for (const auto& c : object.Components())
      if (const auto* panel = dynamic_cast<const UiPanel*>(c.get()); panel && panel->Ui())
        views.push_back(panel->Ui());
    return true;
  });
  return views;
}

}  // namespace

UiSnapshot UiSnapshot::Take() {
  UiSnapshot snapshot;
  for (const auto& package : PackageRegistry::Main().Packages()) snapshot.packages_.push_back(package);
  if (UiStage* stage = UiStage::Active()) {
    Root& root = stage->GetRoot();
    for (size_t i = 0; i < root.NumChildren(); ++i)
      snapshot.onRoot_.push_back(root.ChildAt(i)->weak_from_this());
  }
  if (tween::TweenRunner* runner = tween::TweenSystem::Active())
    for (const auto& t : runner->Tweens()) snapshot.tweens_.push_back(t);
  return snapshot;
}

void UiSnapshot::ReleaseAdded() const {
  if (UiStage* stage = UiStage::Active()) {
    Root& root = stage->GetRoot();
    const std::vector<const Object*> panels = PanelViews();
    // Collected before removal, because RemoveFromParent changes the child list this loop indexes.
    // The shared pointers keep each object alive until its own removal is done.
    std::vector<std::shared_ptr<Object>> added;
    for (size_t i = 0; i < root.NumChildren(); ++i) {
      Object* child = root.ChildAt(i);
      if (!Holds(onRoot_, child) && std::find(panels.begin(), panels.end(), child) == panels.end())
        added.push_back(child->shared_from_this());
    }
    for (const auto& object : added) object->RemoveFromParent();
  }
  if (tween::TweenRunner* runner = tween::TweenSystem::Active()) {
    std::vector<std::shared_ptr<tween::Tween>> started;
    for (const auto& t : runner->Tweens())
      if (t && !Holds(tweens_, t.get())) started.push_back(t);
    for (const auto& t : started) t->Kill(false);
  }
  // Ids are copied first so that the registry is not changed while its list is being walked.
  std::vector<std::string> packages;
  for (const auto& package : PackageRegistry::Main().Packages())
    if (!Holds(packages_, package.get())) packages.push_back(package->Id());
  for (const std::string& id : packages) PackageRegistry::Main().RemovePackage(id);
}

}  // namespace keelson::ui
