// Script bindings of tiles and tile layers. Tiles are plain objects a script makes and shares between
// cells; layers and groups are components, added with AddTo as the scene builder adds them.
#include "platform/tilemap/bindings.h"

#include "platform/assets/assets.h"
#include "platform/engine/scene_object.h"
#include "platform/jsrt/binding.h"
#include "platform/tilemap/tile_layer.h"
#include "platform/tilemap/tile_map_group.h"

namespace keelson::tilemap {
namespace {

// The content's sprite the tile shows, or null.
std::shared_ptr<assets::Sprite> SpriteOf(const Tile& tile) {
  // The dynamic cast gives null both for a tile with no sprite and for one whose sprite is an
  // engine::Sprite but not an assets::Sprite, so a script reading null cannot tell the two apart.
  // The const is cast away to match the setter of the same property, which takes a non-const
  // sprite.
  return std::const_pointer_cast<assets::Sprite>(std::dynamic_pointer_cast<const assets::Sprite>(tile.GetSprite()));
}
void SetSpriteOf(Tile& tile, std::shared_ptr<assets::Sprite> sprite) { tile.SetSprite(std::move(sprite)); }

void BindTile(js::ClassBuilder<Tile>& c) {
  c.ctor<>()
      .extensionProperty<&SpriteOf, &SetSpriteOf>("sprite", "The sprite its cells show; null shows white squares")
      .property<&Tile::GetColor, &Tile::SetColor>("color", "Multiplies the sprite's colours")
      .doc("What a cell of a tile layer shows; one tile may fill many cells, and a change shows in all");
}

template <class T>
T* AddTo(engine::SceneObject& object) {
  // One template serves both component classes; the reference AddComponent returns becomes the
  // pointer handed to the script.
  return &object.AddComponent<T>();
}

// Takes a pointer to a non-const Tile, the form scripts hold, where the layer's own SetTile takes
// a const one.
void SetTileAt(TileLayer& layer, int32_t x, int32_t y, std::shared_ptr<Tile> tile) {
  layer.SetTile(x, y, std::move(tile));
}
std::shared_ptr<Tile> TileAt(const TileLayer& layer, int32_t x, int32_t y) {
  // The script gets the layer's own tile, not a copy, so a colour set on it shows in every cell
  // that holds it.
  return std::const_pointer_cast<Tile>(layer.GetTile(x, y));
}
// A double holds whole counts exactly up to 2^53.
double TileCountOf(const TileLayer& layer) { return static_cast<double>(layer.TileCount()); }

void BindTileLayer(js::ClassBuilder<TileLayer>& c) {
  c.base<engine::Component>()
      .method<&AddTo<TileLayer>>("AddTo", {"sceneObject"}, "Adds an empty tile layer to the scene object")
      .fields()
      .extensionMethod<&SetTileAt>("SetTile", {"x", "y", "tile"}, "Fills the cell (x, y) with the tile; null empties it")
      .extensionMethod<&TileAt>("GetTile", {"x", "y"}, "The cell's tile, or null when it is empty")
      .method<&TileLayer::ClearAllTiles>("ClearAllTiles", {}, "Empties every cell")
      .extensionProperty<&TileCountOf>("tileCount", "The filled cells")
      .property<&TileLayer::LocalBounds>("localBounds", "The box around the filled cells in the object's space")
      .doc("A grid of tiled cells in its object's xy plane; cell (x, y) spans cellSize from (x, y) cell sizes, "
           "and only the cells a camera sees are drawn");
}

// Builds a new array at each read, so a script that changes the array leaves the group as it was.
js::ScriptArray<engine::Handle<TileLayer>> LayersOf(const TileMapGroup& group) {
  js::ScriptArray<engine::Handle<TileLayer>> layers;
  for (TileLayer* layer : group.Layers()) layers.items.push_back(engine::HandleOf(*layer));
  return layers;
}

void BindTileMapGroup(js::ClassBuilder<TileMapGroup>& c) {
  c.base<engine::Component>()
      .method<&AddTo<TileMapGroup>>("AddTo", {"sceneObject"}, "Adds a group to the scene object")
      .extensionProperty<&LayersOf>("layers", "The tile layers of the object's children, in order")
      .property<&TileMapGroup::LocalBounds>("localBounds",
                                           "The box around every layer's filled cells, each in its own space")
      .doc("The tile layers on its object's children, as one map");
}

}  // namespace

// Tile is bound with a constructor for scripts, while the two components are bound without one and
// come from AddTo.
void RegisterTilemapTypes(js::TypeRegistry& registry) {
  js::AddType<Tile>(registry, "Tilemap.Tile", &BindTile);
  js::AddType<TileLayer>(registry, "Tilemap.TileLayer", &BindTileLayer);
  js::AddType<TileMapGroup>(registry, "Tilemap.TileMapGroup", &BindTileMapGroup);
}

}  // namespace keelson::tilemap
