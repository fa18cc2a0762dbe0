/*
 * Keeps one component that runs a list of shared callbacks each frame. Inst makes it on a host
 * object when the stored handle yields none, AddUpdate and RemoveUpdate edit the list, and OnFrame
 * walks a copy of it. A callback added during a frame therefore first runs in the next one.
 */
#include "core/global_scene_behavior.h"

#include <algorithm>

namespace Keelson {

using keelson::engine::Handle;
using keelson::engine::SceneObject;

GlobalSceneBehavior::GlobalSceneBehaviorInst* GlobalSceneBehavior::Inst() {
  if (auto* existing = _monoBehavior.Get()) return existing;
  SceneObject& host = SceneObject::Create("GlobalSceneBehaviorInst");
  _hostObject = host.GetHandle();
  auto& component = host.AddComponent<GlobalSceneBehaviorInst>();
  _monoBehavior = keelson::engine::HandleOf(component);
  host.SetHideFlags(keelson::engine::HideInHierarchy);
  host.MarkSurviveSceneChanges();
  return &component;
}

OnUpdate GlobalSceneBehavior::GlobalSceneBehaviorInst::AddUpdate(Keelson::OnUpdate e) {
  onUpdate.push_back(e);
  return e;
}

void GlobalSceneBehavior::GlobalSceneBehaviorInst::RemoveUpdate(const Keelson::OnUpdate& e) {
  if (!e) return;
  // Searches from the back: removing A from A, B, A leaves A, B. A reverse iterator's base() lies
  // one past its element, so next comes first.
  auto last = std::find(onUpdate.rbegin(), onUpdate.rend(), e);
  if (last != onUpdate.rend()) onUpdate.erase(std::next(last).base());
}

void GlobalSceneBehavior::GlobalSceneBehaviorInst::OnFrame(const keelson::engine::FrameStep&) {
  if (onUpdate.empty()) return;
  const auto chain = onUpdate;  // callbacks may add or remove while the chain runs
  try {
    for (const auto& callback : chain)
      if (callback && *callback) (*callback)();
  } catch (...) {
    // A failing callback ends this frame's chain silently; the chain runs again next frame.
  }
}

}  // namespace Keelson
