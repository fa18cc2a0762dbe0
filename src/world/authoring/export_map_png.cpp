/*
 * Turns a tile layer, widened by a group's box when one is given, into an image by way of a
 * throwaway camera. The arguments and the picture's size are checked before anything is made in
 * the scene, so a refused call leaves nothing to clean up. The camera then takes over the view
 * settings of the one found, is placed from the map's transform, and its target goes to the
 * caller's draw function, which supplies the pixels.
 */
#include "world/authoring/export_map_png.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/engine/camera.h"
#include "platform/engine/find.h"
#include "platform/engine/scene_object.h"

namespace keelson::world {
namespace {

// The copied camera's object, destroyed however the export ends.
struct TemporaryObject {
  engine::SceneObject* object;
  ~TemporaryObject() { object->DestroyImmediate(); }
};

// Cuts the six decimals std::to_string writes: 3.500000 becomes 3.5, and 100.000000 becomes 100.
// The decimal point stops the cut, so zeros of the whole part stay.
std::string Number(float value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

engine::Image ExportMapPng::CreateTilemapGroupPreviewTexture(const tilemap::TileLayer& tilemap,
                                                             const tilemap::TileMapGroup* group,
                                                             const DrawAndRead& draw) const {
  // Written as a negated comparison so that NaN is refused too; the cell width below is tested the
  // same way.
  if (!(cellPixel > 0))
    throw std::invalid_argument("ExportMapPng: cellPixel is above 0, not " + Number(cellPixel));
  if (!(tilemap.cellSize.x > 0))
    throw std::invalid_argument("ExportMapPng: the tile map's cell width is above 0, not " +
                                Number(tilemap.cellSize.x));
  engine::Bounds bounds = tilemap.LocalBounds();
  if (group) bounds.Encapsulate(group->LocalBounds());
  const engine::Vector3 size = bounds.Size();
  // Pixels per map unit: 3 pixels a cell and cells 0.5 wide give 6.
  const float ppu = cellPixel / tilemap.cellSize.x;
  // At 6 pixels a unit, a map 10.25 wide gives 61.5, cut to 61.
  const double w = std::trunc(double(ppu) * size.x), h = std::trunc(double(ppu) * size.y);
  // Tested while still double, because converting NaN or a value beyond int's range to int is
  // undefined.
  if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide))
    throw std::invalid_argument("ExportMapPng: the picture would be " + Number(float(w)) + " x " +
                                Number(float(h)) + " pixels; each side is 1 to " + std::to_string(kMaxSide));
  const int width = static_cast<int>(w), height = static_cast<int>(h);

  // Looked up before the copy exists, so the search cannot find the copy itself.
  const engine::Camera* source = engine::FindActiveComponent<engine::Camera>();
  if (!source) throw std::runtime_error("ExportMapPng: the scene has no camera to copy");

  const TemporaryObject copy{&engine::SceneObject::Create("ExportMapPng camera")};
  auto& camera = copy.object->AddComponent<engine::Camera>();
  camera.orthographic = source->orthographic;
  camera.fieldOfView = source->fieldOfView;
  camera.nearClipPlane = source->nearClipPlane;
  camera.farClipPlane = source->farClipPlane;
  camera.cullingMask = source->cullingMask;
  camera.clearFlags = source->clearFlags;
  camera.backgroundColor = source->backgroundColor;
  const auto target = std::make_shared<engine::RenderTexture>(engine::RenderTextureDescriptor{width, height, 32, 1});
  const engine::Transform& map = tilemap.Owner().GetTransform();
  // The map centre in the layer's own space, 10 back on z; scale, rotation and position then carry
  // it into the world in that order.
  const engine::Vector3 local{bounds.center.x, bounds.center.y, -10}, scale = map.LossyScale();
  copy.object->GetTransform().SetPosition(
      map.Position() + map.Rotation().Rotate({local.x * scale.x, local.y * scale.y, local.z * scale.z}));
  camera.targetTexture = target;
  // Half the picture's height in map units: 60 pixels at 6 a unit give 5. Using the cut height
  // keeps the scale at ppu exactly.
  camera.orthographicSize = static_cast<float>(height) / (2 * ppu);
  // The image is complete before copy's destructor runs, so the camera still exists while draw
  // works.
  return engine::Image{width, height, draw(*target)};
}

}  // namespace keelson::world
