/*
 * Shows and hides the effect objects at once but leaves the light colours to the tween runner, so
 * SetWeather returns while both fades are still to run.
 */
#include "world/weather/weather_manager.h"

#include <functional>

#include "platform/engine/engine.h"
#include "platform/tween/tween_system.h"

namespace {

using keelson::engine::Color;
using keelson::engine::Handle;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr Color kBlack{0, 0, 0, 1};

// The fade holds the light by handle and is tied to it, so a light destroyed mid-fade ends the fade
// instead of being written to.
template <class L>
void FadeTo(const Handle<L>& light, Color end) {
  L* target = light.Get();
  // A light handle that leads to nothing only loses its fade; the rest of SetWeather still runs.
  if (!target) return;
  auto fade = keelson::tween::Tween::Of<Color>([light] { return light.Get()->color; },
                                               [light](Color c) { light.Get()->color = c; }, end,
                                               WeatherManager::kFadeSeconds);
  fade->SetTarget(keelson::tween::TweenTarget::Of(*target));
  keelson::tween::TweenSystem::Ensure(keelson::engine::Engine::Current()).Runner().Play(fade);
}

}  // namespace

void WeatherManager::SetWeather(int type) {
  // In the order of the weather numbers: type 3 becomes index 2, goSnow.
  const Handle<keelson::engine::SceneObject>* effects[] = {&goRain, &goBigRain, &goSnow, &goBigSnow};
  for (const auto* effect : effects)
    if (auto* object = effect->Get()) object->SetActive(false);
  const bool precipitation = type >= 1 && type <= 4;
  FadeTo(globalLight2D, precipitation ? kGrey : kWhite);
  FadeTo(globalLight3D, precipitation ? kBlack : kWhite);
  // Types outside 1 to 4 must return here, since type - 1 would index outside the array: 0 gives
  // -1, 5 gives 4.
  if (!precipitation) return;
  if (auto* object = effects[type - 1]->Get()) object->SetActive(true);
}
