#pragma once
// The global update hook: one hidden component, made on demand and surviving scene changes, that runs
// a chain of callbacks every frame and hosts routines for code without a component of its own.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"

namespace Keelson {

// A callback without arguments or result. Its identity is the object: the same shared callback added
// twice is in the chain twice, and removal matches by that identity.
using OnUpdate = std::shared_ptr<const std::function<void()>>;

inline OnUpdate MakeOnUpdate(std::function<void()> callback) {
  return std::make_shared<const std::function<void()>>(std::move(callback));
}

class GlobalSceneBehavior {
 public:
  class GlobalSceneBehaviorInst : public keelson::engine::Component {
   public:
    // Appends to the chain; returns the callback for a later RemoveUpdate.
    Keelson::OnUpdate AddUpdate(Keelson::OnUpdate e);
    // Removes the most recently added occurrence; null or absent changes nothing.
    void RemoveUpdate(const Keelson::OnUpdate& e);
    size_t CallbackCount() const { return onUpdate.size(); }

   protected:
    void OnFrame(const keelson::engine::FrameStep&) override;

   private:
    std::vector<Keelson::OnUpdate> onUpdate;
  };

  static GlobalSceneBehaviorInst* Inst();

 private:
  static inline keelson::engine::Handle<keelson::engine::SceneObject> _hostObject;
  static inline keelson::engine::Handle<GlobalSceneBehaviorInst> _monoBehavior;
};

using GlobalSceneBehaviorInst = GlobalSceneBehavior::GlobalSceneBehaviorInst;

}  // namespace Keelson
