#pragma once
// Lookups across the loaded scenes.
#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"

namespace keelson::engine {

// Visits every object that is active in the hierarchy, scene by scene, depth first; stops when the
// visitor returns false.
void ForEachActiveObject(const std::function<bool(SceneObject&)>& visit);

// The first active and enabled component of type T in the loaded scenes, or null.
template <class T>
T* FindActiveComponent() {
  T* found = nullptr;
  ForEachActiveObject([&](SceneObject& object) {
    for (const auto& c : object.Components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->IsActiveAndEnabled()) {
        found = t;
        return false;
      }
    return true;
  });
  return found;
}

}  // namespace keelson::engine
