/*
 * Ties component classes to the names used in scene descriptions, and defines how a
 * NavTileMap::Range is read from and written to JSON. The FieldReader specialization stands before
 * the registrations because C++ requires a specialization to be declared before the first use that
 * would instantiate it.
 */
#include "world/scene_components.h"

#include "platform/assets/component_registry.h"
#include "world/authoring/area_map.h"
#include "world/authoring/export_map_png.h"
#include "world/blink/tendon_blink_eye.h"
#include "platform/tilemap/tile_fields.h"
#include "world/nav/nav_tile_map.h"
#include "world/boat/boat_controller.h"
#include "world/boat/player_controller.h"
#include "world/camera/camera_follow.h"
#include "world/camera/camera_manager.h"
#include "world/camera/ship_follow.h"
#include "world/sprite/sprite_dir_controller.h"
#include "world/weather/weather_manager.h"

namespace keelson::assets {

// {"yMin": 0, "yMax": 0, "xMin": 0, "xMax": 0}; a bound left out is 0.
template <>
struct FieldReader<NavTileMap::Range> {
  static std::string Form() { return "{\"yMin\": N, \"yMax\": N, \"xMin\": N, \"xMax\": N}"; }
  static NavTileMap::Range Read(const nlohmann::json& value, const FieldContext& context) {
    if (!value.is_object()) detail::WrongField(Form(), value);
    // Starts with all bounds at 0, so {"xMax": 12} gives 0, 0, 0 and 12. Minimums are not compared
    // with maximums.
    NavTileMap::Range range;
    for (const auto& [key, v] : value.items()) {
      // Picks the member the key names; null marks an unknown key.
      int32_t* bound = key == "yMin" ? &range.yMin : key == "yMax" ? &range.yMax
                     : key == "xMin" ? &range.xMin : key == "xMax" ? &range.xMax : nullptr;
      // Rejecting unknown keys keeps a misspelling such as "ymin" from silently leaving a bound at
      // 0.
      if (!bound) throw ContentError("a range takes yMin, yMax, xMin and xMax, not " + Printable(key));
      *bound = FieldReader<int32_t>::Read(v, context);
    }
    return range;
  }
  // Writes all four bounds, zeros included, under the same keys Read accepts.
  static nlohmann::json Write(const NavTileMap::Range& r, const FieldWriteContext&) {
    return {{"yMin", r.yMin}, {"yMax", r.yMax}, {"xMin", r.xMin}, {"xMax", r.xMax}};
  }
};

}  // namespace keelson::assets

namespace keelson::world {

// The strings are the names scenes use, so renaming a class must not change its string.
void RegisterSceneComponents(assets::ComponentRegistry& registry) {
  registry.Register<AreaMap>("AreaMap");
  registry.Register<ExportMapPng>("ExportMapPng");
  registry.Register<BoatController>("BoatController");
  registry.Register<PlayerController>("PlayerController");
  registry.Register<CameraManager>("CameraManager");
  registry.Register<CameraFollow>("CameraFollow");
  registry.Register<ShipFollow>("ShipFollow");
  registry.Register<SpriteDirController>("SpriteDirController");
  registry.Register<WeatherManager>("WeatherManager");
  registry.Register<TendonBlinkEye>("TendonBlinkEye");
  registry.Register<NavTileMap>("NavTileMap");
}

}  // namespace keelson::world
