#include "world/scene_components.h"

#include "platform/assets/component_registry.h"
#include "world/authoring/area_map.h"
#include "world/blink/tendon_blink_eye.h"
#include "world/boat/boat_controller.h"
#include "world/boat/player_controller.h"
#include "world/camera/camera_follow.h"
#include "world/camera/camera_manager.h"
#include "world/camera/ship_follow.h"
#include "world/sprite/sprite_dir_controller.h"
#include "world/weather/weather_manager.h"

namespace keelson::world {

void RegisterSceneComponents(assets::ComponentRegistry& registry) {
  registry.Register<AreaMap>("AreaMap");
  registry.Register<BoatController>("BoatController");
  registry.Register<PlayerController>("PlayerController");
  registry.Register<CameraManager>("CameraManager");
  registry.Register<CameraFollow>("CameraFollow");
  registry.Register<ShipFollow>("ShipFollow");
  registry.Register<SpriteDirController>("SpriteDirController");
  registry.Register<WeatherManager>("WeatherManager");
  registry.Register<TendonBlinkEye>("TendonBlinkEye");
}

}  // namespace keelson::world
