#pragma once
// TendonBlinkEye: makes the skeleton of its object's SkeletonAnimation blink. After a random wait
// (0.25 to 3 s, the engine's global random generator) the eyes slot shows the closed attachment for
// blinkDuration seconds, then the open one again, over and over. The cycle starts before the first
// frame, again from its wait on every rebuild of the skeleton and whenever the component is enabled
// again; one blink routine at most runs. A skeleton that lacks either attachment in the eyes slot
// does not blink. Disabling it stops the blinking with the eyes open; its subscription to the
// rebuilds ends with it. Works from the scene alone.
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/routine.h"
#include "platform/skeleton/skeleton_animation.h"

class TendonBlinkEye : public keelson::engine::Component {
 public:
  std::string eyesSlot;
  std::string eyesOpenAttachment;
  std::string blinkAttachment;
  float blinkDuration = 0.05f;
  keelson::engine::Handle<keelson::skeleton::SkeletonAnimation> skeletonAnimation;  // taken when created
  static constexpr auto kFields = keelson::engine::Fields(
      keelson::engine::Field("eyesSlot", &TendonBlinkEye::eyesSlot, "The skeleton slot that holds the eyes"),
      keelson::engine::Field("eyesOpenAttachment", &TendonBlinkEye::eyesOpenAttachment,
                             "The attachment with open eyes"),
      keelson::engine::Field("blinkAttachment", &TendonBlinkEye::blinkAttachment,
                             "The attachment with closed eyes"),
      keelson::engine::Field("blinkDuration", &TendonBlinkEye::blinkDuration,
                             "Seconds the closed eyes stay shown"));

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Apply();
  std::shared_ptr<keelson::engine::Routine> BlinkRoutine();
  void Show(const std::string& attachment);

  std::shared_ptr<keelson::engine::RoutineHandle> blink_;
  keelson::engine::CallbackList<>::Token rebuildSubscription_ = 0;
  bool started_ = false;
  bool eyesClosed_ = false;
};
