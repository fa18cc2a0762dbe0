#pragma once
// Drawables. A renderer hands the renderer textured quads or triangles in world space (BuildQuads);
// the renderer sorts renderers and merges consecutive quads (or triangles) of one texture and material
// into one draw. Sorting:
// opaque materials front to back; transparent ones by sorting layer, then order in layer, then back to
// front. Layers outside this file (UI, tiles, text) draw by deriving from Renderer.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/bounds.h"
#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/draw_changes.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"
#include "platform/engine/matrix.h"
#include "platform/engine/mesh.h"
#include "platform/engine/texture.h"

namespace keelson::engine {

struct QuadVertex {
  Vector3 position;
  Vector2 uv;  // v = 0 is the texture's top row
  Color color;
};

// The part of the world's xy plane a camera shows, for renderers too large to give whole (a tile layer
// gives the cells inside it).
struct VisibleArea {
  float xMin, yMin, xMax, yMax;
};

class QuadSink {
 public:
  virtual ~QuadSink() = default;
  // What the camera being built for shows; none when it is not a box of the xy plane (a perspective
  // camera) or when no camera asks (bounds), so all is given.
  virtual std::optional<VisibleArea> Visible() const { return std::nullopt; }
  // Corners in order: bottom left, bottom right, top right, top left.
  virtual void AddQuad(const Texture& texture, const QuadVertex (&corners)[4]) = 0;
  // Triangles of `vertices`, three indices each.
  virtual void AddTriangles(const Texture& texture, std::span<const QuadVertex> vertices,
                            std::span<const uint32_t> indices) = 0;
};

// Sorting layers by name, drawn in the order they were added; "Default" is always there (value 0).
namespace SortingLayers {
// The layer's value; adds it after the known ones when it is new.
int32_t Add(std::string_view name);
// The layer's value, or -1 for a name never added.
int32_t ValueOf(std::string_view name);
// The name of a layer's value; "Default" for a value never given.
std::string_view NameOf(int32_t value);
}  // namespace SortingLayers

class Renderer : public Component {
 public:
  // A new renderer, or one gone, may take the address of another: counted as a change.
  Renderer() { DrawChanges::Note(); }
  ~Renderer() override { DrawChanges::Note(); }

  int32_t SortingLayer() const { return sortingLayer_; }  // a value of SortingLayers
  void SetSortingLayer(int32_t layer) {
    sortingLayer_ = layer;
    DrawChanges::Note();
  }
  int32_t SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int32_t order) {
    sortingOrder_ = order;
    DrawChanges::Note();
  }
  std::string SortingLayerName() const { return std::string(SortingLayers::NameOf(sortingLayer_)); }
  // A new name adds the layer.
  void SetSortingLayerName(std::string name) { SetSortingLayer(SortingLayers::Add(name)); }

  // The material this renderer shares with others; the default sprite material when none is set.
  const std::shared_ptr<Material>& SharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    DrawChanges::Note();
  }
  // This renderer's own material: a copy of the shared one, made once, after which it is the shared one.
  Material& GetMaterial();

  virtual void BuildQuads(QuadSink& sink) const = 0;
  // A number that changes whenever what BuildQuads gives may have changed, never the same for two
  // renderers, so whoever kept what it built can tell; 0 when it cannot tell (it is built every time).
  virtual uint64_t QuadsStamp() const { return 0; }
  // Whether every change to what it draws and to its sorting point is counted in DrawChanges (its
  // transform's through Transform::MarkDrawn), so that a camera may keep its frame without asking it.
  virtual bool ReportsChanges() const { return false; }
  // The box around what it draws, in the world; a zero box at the object's position when nothing.
  Bounds WorldBounds() const;
  // The point whose distance from the camera sorts this renderer.
  virtual Vector3 SortingPoint() const;

 protected:
  static uint64_t NewQuadsStamp();

 private:
  int32_t sortingLayer_ = 0;
  int32_t sortingOrder_ = 0;
  mutable std::shared_ptr<Material> material_;
  bool ownMaterial_ = false;
};

class SpriteRenderer : public Renderer {
 public:
  // Null draws nothing.
  const std::shared_ptr<const Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<const Sprite> sprite);
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  bool FlipX() const { return flipX_; }
  void SetFlipX(bool flip);
  bool FlipY() const { return flipY_; }
  void SetFlipY(bool flip);
  static constexpr auto kFields = Fields(
      Field("color", &SpriteRenderer::GetColor, &SpriteRenderer::SetColor, "Multiplies the sprite's colours"),
      Field("flipX", &SpriteRenderer::FlipX, &SpriteRenderer::SetFlipX, "Mirrors the sprite left to right"),
      Field("flipY", &SpriteRenderer::FlipY, &SpriteRenderer::SetFlipY, "Mirrors the sprite top to bottom"),
      Field("sortingOrder", &SpriteRenderer::SortingOrder, &SpriteRenderer::SetSortingOrder,
            "The order within the sorting layer, lowest drawn first"),
      Field("sortingLayerName", &SpriteRenderer::SortingLayerName, &SpriteRenderer::SetSortingLayerName,
            "The sorting layer's name; a new name adds the layer"));

  void BuildQuads(QuadSink& sink) const override;
  uint64_t QuadsStamp() const override { return Current().stamp; }
  bool ReportsChanges() const override { return true; }

 private:
  // The quad last built and what it was built from (a sprite does not change once made), in the
  // object's space and in the world, so a move works out the world corners alone. The sprite is held
  // so that a new one is never taken for it at its address.
  struct Built {
    std::shared_ptr<const Sprite> sprite;
    Color color;
    bool flipX = false, flipY = false;
    uint32_t transformVersion = 0;
    uint64_t stamp = 0;
    Vector3 local[4];
    QuadVertex corners[4];
    // The world matrix and the rotation and scale it was made with: a move changes its position alone.
    Quaternion rotation;
    Vector3 scale;
    Matrix4x4 world;
    bool hasWorld = false;
  };
  const Built& Current() const;

  std::shared_ptr<const Sprite> sprite_;
  Color color_{1, 1, 1, 1};
  bool flipX_ = false;
  bool flipY_ = false;
  mutable Built built_;
};

// A mesh drawn with its material: the material's "_MainTex" (white when it has none) times the
// mesh's vertex colours. Opaque materials hide what is behind them whatever the drawing order.
class MeshRenderer : public Renderer {
 public:
  std::shared_ptr<const Mesh> mesh;
  static constexpr auto kFields =
      Fields(Field("sortingOrder", &MeshRenderer::SortingOrder, &MeshRenderer::SetSortingOrder,
                   "The order within the sorting layer, lowest drawn first"));

  void BuildQuads(QuadSink& sink) const override;
  // The centre of the mesh's box in the world.
  Vector3 SortingPoint() const override;
};

}  // namespace keelson::engine
