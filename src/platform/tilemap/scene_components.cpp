// A layer's cells in a description: tiles, each with the cells it fills.
//   "tiles": [{"sprite": {"asset": "water"}, "color": [0.8, 0.9, 1], "cells": [[0, 0], [2, 0, 10, 4]]}]
// A cell is [x, y]; [x, y, width, height] is a block of cells from (x, y). Each entry is one tile.
#include "platform/tilemap/scene_components.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/assets/component_registry.h"
#include "platform/tilemap/tile_fields.h"
#include "platform/tilemap/tile_layer.h"
#include "platform/tilemap/tile_map_group.h"

namespace keelson::assets {

template <>
struct FieldReader<std::vector<tilemap::TilePlacement>> {
  static std::string Form() {
    return "[{\"sprite\": {\"asset\": ADDRESS}, \"color\": [r, g, b, a], \"cells\": [[x, y] or [x, y, width, "
           "height], ...]}, ...]";
  }
  static std::vector<tilemap::TilePlacement> Read(const nlohmann::json& value, const FieldContext& context) {
    if (!value.is_array()) detail::WrongField(Form(), value);
    std::vector<tilemap::TilePlacement> placements;
    for (const auto& entry : value) {
      if (!entry.is_object() || !entry.contains("cells")) detail::WrongField("a tile with its \"cells\"", entry);
      for (const auto& [key, v] : entry.items())
        if (key != "sprite" && key != "color" && key != "cells")
          throw ContentError("a tile takes \"sprite\", \"color\" and \"cells\", not \"" + Printable(key) + "\"");
      nlohmann::json look = entry;
      look.erase("cells");
      auto tile = FieldReader<std::shared_ptr<tilemap::Tile>>::Read(look, context);
      const auto& cells = entry["cells"];
      if (!cells.is_array()) detail::WrongField("an array of cells", cells);
      for (const auto& cell : cells) {
        const bool ints = cell.is_array() && (cell.size() == 2 || cell.size() == 4) &&
                          std::all_of(cell.begin(), cell.end(), [](const auto& n) {
                            return n.is_number_integer() && n.template get<int64_t>() >= INT32_MIN &&
                                   n.template get<int64_t>() <= INT32_MAX;
                          });
        if (!ints) detail::WrongField("a cell [x, y] or a block [x, y, width, height] of integers", cell);
        tilemap::TilePlacement p{tile, cell[0].get<int32_t>(), cell[1].get<int32_t>()};
        if (cell.size() == 4) p.width = cell[2].get<int32_t>(), p.height = cell[3].get<int32_t>();
        placements.push_back(p);
      }
    }
    return placements;
  }
  // One entry a tile, in the order tiles first appear row by row, its cells in that order too: the
  // same cells save to the same text whatever order the layer keeps them in.
  static nlohmann::json Write(std::vector<tilemap::TilePlacement> placements, const FieldWriteContext& context) {
    std::sort(placements.begin(), placements.end(), [](const auto& a, const auto& b) {
      return std::pair(a.y, a.x) < std::pair(b.y, b.x);
    });
    nlohmann::json entries = nlohmann::json::array();
    std::vector<const tilemap::Tile*> order;
    for (const tilemap::TilePlacement& p : placements) {
      if (!p.tile) throw ContentError("holds a cell with no tile");
      auto at = std::find(order.begin(), order.end(), p.tile.get());
      if (at == order.end()) {
        nlohmann::json entry = FieldReader<std::shared_ptr<tilemap::Tile>>::Write(
            std::const_pointer_cast<tilemap::Tile>(p.tile), context);
        entry["cells"] = nlohmann::json::array();
        entries.push_back(std::move(entry));
        at = order.insert(order.end(), p.tile.get());
      }
      nlohmann::json cell = {p.x, p.y};
      if (p.width != 1 || p.height != 1) cell.insert(cell.end(), {p.width, p.height});
      entries[size_t(at - order.begin())]["cells"].push_back(std::move(cell));
    }
    return entries;
  }
};

}  // namespace keelson::assets

namespace keelson::tilemap {

void RegisterSceneComponents(assets::ComponentRegistry& registry) {
  registry.Register<TileLayer>("TileLayer").Field("tiles", &TileLayer::Placements, &TileLayer::SetPlacements);
  registry.Register<TileMapGroup>("TileMapGroup");
}

}  // namespace keelson::tilemap
