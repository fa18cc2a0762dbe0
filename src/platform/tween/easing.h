#pragma once
// Easing curves: a fraction of the duration (0..1) in, a fraction of the way out. OutQuad is the
// default of every tween (quick start, soft landing reads as a UI motion should).
#include <cstdint>
#include <optional>
#include <string_view>

namespace keelson::tween {

enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  OutBounce,
  OutElastic,
};

float Evaluate(Ease ease, float t);
// "OutQuad" -> Ease::OutQuad; nullopt for a name that is none.
std::optional<Ease> EaseByName(std::string_view name);

}  // namespace keelson::tween
