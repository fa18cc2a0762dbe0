/*
 * Makes tweens that move one property of a UI object from its current value to an absolute end
 * value. Each function supplies a getter and a setter to Start, which binds them to the object and
 * plays the tween on the active tween system.
 */
#include "platform/ui/ui_tweens.h"

#include "platform/tween/tween_system.h"

namespace keelson::ui {
namespace {

// The tween holds the object weakly: the getter and setter run only while the target lives.
template <class V, class Get, class Set>
std::shared_ptr<tween::Tween> Start(Object& object, V end, float duration, Get get, Set set) {
  // The object must be owned by a shared_ptr, or this pointer is empty.
  std::weak_ptr<Object> weak = object.weak_from_this();
  auto t = tween::Tween::Of<V>([weak, get] { return get(*weak.lock()); },
                               [weak, set](V v) { set(*weak.lock(), v); }, end, duration);
  // The getter and setter do not test the locked pointer themselves; they rely on this target to
  // tell the tween when the object is gone.
  t->SetTarget(tween::TweenTarget::Of(std::weak_ptr<const void>(weak.lock())));
  // With no active system the tween is returned without being played.
  if (tween::TweenRunner* runner = tween::TweenSystem::Active()) runner->Play(t);
  return t;
}

}  // namespace

std::shared_ptr<tween::Tween> TweenPosition(Object& object, engine::Vector2 end, float duration) {
  return Start(
      object, end, duration, [](Object& o) { return o.Position(); },
      [](Object& o, engine::Vector2 v) { o.SetPosition(v.x, v.y); });
}

std::shared_ptr<tween::Tween> TweenAlpha(Object& object, float end, float duration) {
  return Start(
      object, end, duration, [](Object& o) { return o.Alpha(); }, [](Object& o, float v) { o.SetAlpha(v); });
}

std::shared_ptr<tween::Tween> TweenScale(Object& object, engine::Vector2 end, float duration) {
  return Start(
      object, end, duration,
      [](Object& o) {
        // Both axes travel as one value, so a single tween keeps them in step.
        return engine::Vector2{o.ScaleX(), o.ScaleY()};
      },
      [](Object& o, engine::Vector2 v) { o.SetScale(v.x, v.y); });
}

std::shared_ptr<tween::Tween> TweenRotation(Object& object, float end, float duration) {
  return Start(
      object, end, duration, [](Object& o) { return o.Rotation(); },
      [](Object& o, float v) { o.SetRotation(v); });
}

}  // namespace keelson::ui
