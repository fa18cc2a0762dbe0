#pragma once
// Tweens of UI objects, tied to the object: one that is dropped ends its tweens. They run on the
// active tween system (tween/tween_system.h); without one they are made but not played.
#include <memory>

#include "platform/tween/tween.h"
#include "platform/ui/object.h"

namespace keelson::ui {

std::shared_ptr<tween::Tween> TweenPosition(Object& object, engine::Vector2 end, float duration);
std::shared_ptr<tween::Tween> TweenAlpha(Object& object, float end, float duration);
std::shared_ptr<tween::Tween> TweenScale(Object& object, engine::Vector2 end, float duration);
std::shared_ptr<tween::Tween> TweenRotation(Object& object, float end, float duration);

}  // namespace keelson::ui
