#include "world/blink/tendon_blink_eye.h"

#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"

namespace engine = keelson::engine;
using keelson::skeleton::SkeletonAnimation;

void TendonBlinkEye::OnCreate() {
  auto* animation = Owner().GetComponent<SkeletonAnimation>();
  if (!animation) return;
  skeletonAnimation = engine::HandleOf(*animation);
  rebuildSubscription_ = animation->Rebuilt().Subscribe([this] { Apply(); });
}

void TendonBlinkEye::OnDestroy() {
  if (auto* animation = skeletonAnimation.Get()) animation->Rebuilt().Unsubscribe(rebuildSubscription_);
}

void TendonBlinkEye::OnStart() {
  started_ = true;
  Apply();
}

// A routine stopped while the component was off (the object deactivated stops them all) is started
// again; before the first frame OnStart does it.
void TendonBlinkEye::OnEnable() {
  if (started_) Apply();
}

void TendonBlinkEye::OnDisable() {
  StopRoutine(blink_);
  blink_.reset();
  if (eyesClosed_) Show(eyesOpenAttachment);
}

void TendonBlinkEye::Apply() {
  // The cycle starts over from its wait; while off, OnEnable starts it. A skeleton without both
  // attachments gets none, and the old cycle ends too: it would set names the new skeleton lacks.
  StopRoutine(blink_);
  blink_.reset();
  eyesClosed_ = false;
  if (!IsActiveAndEnabled()) return;
  const auto* animation = skeletonAnimation.Get();
  const auto* skeleton = animation ? animation->GetSkeleton() : nullptr;
  if (!skeleton || !skeleton->GetAttachment(eyesSlot, blinkAttachment) ||
      !skeleton->GetAttachment(eyesSlot, eyesOpenAttachment))
    return;
  blink_ = StartRoutine(BlinkRoutine());
}

void TendonBlinkEye::Show(const std::string& attachment) {
  const auto* animation = skeletonAnimation.Get();
  if (auto* skeleton = animation ? animation->GetSkeleton() : nullptr)
    skeleton->SetAttachment(eyesSlot, attachment);
  eyesClosed_ = attachment == blinkAttachment;
}

// Waits, closes the eyes, waits blinkDuration, opens them, and so on; its first step (run at once by
// StartRoutine) only starts the first wait.
std::shared_ptr<engine::Routine> TendonBlinkEye::BlinkRoutine() {
  return engine::MakeRoutine("TendonBlinkEye.Blink", [this, first = true](engine::YieldValue& wait) mutable {
    const bool closing = !first && !eyesClosed_;
    if (!first) Show(closing ? blinkAttachment : eyesOpenAttachment);
    first = false;
    wait = std::make_shared<engine::WaitForSeconds>(closing ? blinkDuration
                                                            : engine::Random::Range(0.25f, 3.0f));
    return true;
  });
}
