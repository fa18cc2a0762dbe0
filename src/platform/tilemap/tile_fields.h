#pragma once
// A tile as a scene description gives it: {"sprite": {"asset": ADDRESS}, "color": [r, g, b, a]}, both
// optional. For the fields of components that hold tiles.
#include <memory>

#include "platform/assets/component_registry.h"
#include "platform/tilemap/tile.h"

namespace keelson::assets {

template <>
struct FieldReader<std::shared_ptr<tilemap::Tile>> {
  static std::string Form() { return "{\"sprite\": {\"asset\": ADDRESS}, \"color\": [r, g, b, a]}"; }
  static std::shared_ptr<tilemap::Tile> Read(const nlohmann::json& value, const FieldContext& context) {
    if (!value.is_object()) detail::WrongField(Form(), value);
    for (const auto& [key, v] : value.items())
      if (key != "sprite" && key != "color")
        throw ContentError("a tile takes \"sprite\" and \"color\", not \"" + Printable(key) + "\"");
    auto tile = std::make_shared<tilemap::Tile>();
    if (value.contains("sprite"))
      tile->SetSprite(FieldReader<std::shared_ptr<const engine::Sprite>>::Read(value["sprite"], context));
    if (value.contains("color")) tile->SetColor(FieldReader<engine::Color>::Read(value["color"], context));
    return tile;
  }
  static nlohmann::json Write(const std::shared_ptr<tilemap::Tile>& tile, const FieldWriteContext& context) {
    if (!tile) return nullptr;
    nlohmann::json value = {{"color", FieldReader<engine::Color>::Write(tile->GetColor(), context)}};
    if (tile->GetSprite())
      value["sprite"] = FieldReader<std::shared_ptr<const engine::Sprite>>::Write(tile->GetSprite(), context);
    return value;
  }
};

}  // namespace keelson::assets
