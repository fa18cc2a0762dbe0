/*
 * Both calls look through the owner's direct children afresh, so nothing is cached and a layer
 * added or removed counts from the next call on.
 */
#include "platform/tilemap/tile_map_group.h"

#include <optional>

#include "platform/engine/scene_object.h"

namespace keelson::tilemap {

std::vector<TileLayer*> TileMapGroup::Layers() const {
  std::vector<TileLayer*> layers;
  for (engine::SceneObject* child : Owner().Children())
    if (TileLayer* layer = child->GetComponent<TileLayer>()) layers.push_back(layer);
  return layers;
}

engine::Bounds TileMapGroup::LocalBounds() const {
  std::optional<engine::Bounds> bounds;
  for (const TileLayer* layer : Layers()) {
    // An empty layer's zero box would stretch the union to the origin.
    if (layer->TileCount() == 0) continue;
    if (bounds)
      bounds->Encapsulate(layer->LocalBounds());
    else
      bounds = layer->LocalBounds();
  }
  return bounds.value_or(engine::Bounds{});
}

}  // namespace keelson::tilemap
