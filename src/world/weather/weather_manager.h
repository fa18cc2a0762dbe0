#pragma once
// The weather: clear, or one of four kinds of precipitation, each a ready-made effect object of the
// scene that is shown or hidden. With precipitation the scene's two global lights fade to a dull look
// (the 2D light grey, the 3D light black), with clear weather back to white; every fade lasts 2 s.
// The manager keeps no weather number: what shows is the state of the four objects and the two
// lights. Fades of an earlier call run to their own end; all last as long, so the latest call's
// colours are what the lights keep. A fade ends when its light is destroyed.
#include "core/scene_singleton.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/light.h"
#include "platform/engine/scene_object.h"

class WeatherManager : public SceneSingleton<WeatherManager> {
 public:
  static constexpr float kFadeSeconds = 2;

  keelson::engine::Handle<keelson::engine::SceneObject> goRain;
  keelson::engine::Handle<keelson::engine::SceneObject> goBigRain;
  keelson::engine::Handle<keelson::engine::SceneObject> goSnow;
  keelson::engine::Handle<keelson::engine::SceneObject> goBigSnow;
  keelson::engine::Handle<keelson::engine::Light2D> globalLight2D;
  keelson::engine::Handle<keelson::engine::Light> globalLight3D;

  static constexpr auto kFields = keelson::engine::Fields(
      keelson::engine::Field("goRain", &WeatherManager::goRain, "Shown for weather 1, rain"),
      keelson::engine::Field("goBigRain", &WeatherManager::goBigRain, "Shown for weather 2, heavy rain"),
      keelson::engine::Field("goSnow", &WeatherManager::goSnow, "Shown for weather 3, snow"),
      keelson::engine::Field("goBigSnow", &WeatherManager::goBigSnow, "Shown for weather 4, heavy snow"),
      keelson::engine::Field("globalLight2D", &WeatherManager::globalLight2D, "The global light of the 2D scene"),
      keelson::engine::Field("globalLight3D", &WeatherManager::globalLight3D, "The global light of the 3D scene"));

  // 1 rain, 2 heavy rain, 3 snow, 4 heavy snow; any other number (0 among them) is clear. Hides the
  // four effects, starts both fades, then shows the weather's effect.
  void SetWeather(int type);
};
