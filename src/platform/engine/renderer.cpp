/*
 * Turns renderers into textured quads and triangles in world space, and keeps the list of named
 * sorting layers. BuildQuads pushes geometry into whatever QuadSink it is given, so one path
 * serves both drawing and, through BoundsSink, measuring. A sprite renderer caches its quad in
 * built_: its setters store the new value and report it to DrawChanges, and Current() brings the
 * cache up to date when BuildQuads or QuadsStamp next asks. A mesh renderer keeps no cache and
 * transforms its vertices on each call.
 */
#include "platform/engine/renderer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/engine/matrix.h"
#include "platform/engine/scene_object.h"

namespace keelson::engine {

namespace SortingLayers {
namespace {
// A layer's value is its index here, so names are only appended; removing or reordering one would
// change the meaning of values that renderers hold.
std::vector<std::string>& Names() {
  static std::vector<std::string> names{"Default"};
  return names;
}
}  // namespace

int32_t Add(std::string_view name) {
  const int32_t known = ValueOf(name);
  if (known >= 0) return known;
  Names().emplace_back(name);
  return static_cast<int32_t>(Names().size() - 1);
}

int32_t ValueOf(std::string_view name) {
  auto& names = Names();
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int32_t>(it - names.begin());
}
// The view points into the list, which a later Add may reallocate, so copy it to keep it, as
// SortingLayerName does.
std::string_view NameOf(int32_t value) {
  auto& names = Names();
  return value >= 0 && value < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(value)]
                                                                  : names[0];
}
}  // namespace SortingLayers

const std::shared_ptr<Material>& Renderer::SharedMaterial() const {
  if (!material_) {
    static const std::shared_ptr<Material> sprites = Material::FromShaderName("Sprites/Default");
    material_ = sprites;
  }
  return material_;
}

Material& Renderer::GetMaterial() {
  if (!ownMaterial_) {
    // A renderer with no material set copies the default sprite one, which SharedMaterial() fills
    // in first.
    material_ = std::make_shared<Material>(*SharedMaterial());
    ownMaterial_ = true;
    DrawChanges::Note();
  }
  return *material_;
}

namespace {
class BoundsSink final : public QuadSink {
 public:
  void AddQuad(const Texture&, const QuadVertex (&corners)[4]) override {
    for (const QuadVertex& v : corners) Add(v.position);
  }
  void AddTriangles(const Texture&, std::span<const QuadVertex> vertices,
                    std::span<const uint32_t>) override {
    for (const QuadVertex& v : vertices) Add(v.position);
  }
  void Add(Vector3 p) {
    // The first point seeds the box; one started at the origin would stretch to include it.
    if (!bounds) bounds = Bounds{p, {}};
    bounds->Encapsulate(p);
  }
  std::optional<Bounds> bounds;
};
}  // namespace

Bounds Renderer::WorldBounds() const {
  BoundsSink sink;
  BuildQuads(sink);
  return sink.bounds.value_or(Bounds{Owner().GetTransform().Position(), {}});
}

Vector3 Renderer::SortingPoint() const { return Owner().GetTransform().Position(); }

// One counter serves all renderers, so no two share a stamp. It starts at 1, leaving 0 to mean
// "not built" or "cannot tell".
uint64_t Renderer::NewQuadsStamp() {
  static uint64_t last = 0;
  return ++last;
}

void SpriteRenderer::SetSprite(std::shared_ptr<const Sprite> sprite) {
  if (sprite == sprite_) return;
  sprite_ = std::move(sprite);
  DrawChanges::Note();
}

void SpriteRenderer::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  DrawChanges::Note();
}

void SpriteRenderer::SetFlipX(bool flip) {
  if (flip == flipX_) return;
  flipX_ = flip;
  DrawChanges::Note();
}

void SpriteRenderer::SetFlipY(bool flip) {
  if (flip == flipY_) return;
  flipY_ = flip;
  DrawChanges::Note();
}

const SpriteRenderer::Built& SpriteRenderer::Current() const {
  const Transform& t = Owner().GetTransform();
  Built& b = built_;
  // A zero stamp forces the first build, even when the fields happen to equal the defaults in
  // Built.
  const bool looksSame =
      b.stamp && b.sprite == sprite_ && b.color == color_ && b.flipX == flipX_ && b.flipY == flipY_;
  if (looksSame && b.transformVersion == t.Version()) return b;
  b.transformVersion = t.Version();
  b.stamp = NewQuadsStamp();
  if (!looksSame) {
    if (b.sprite != sprite_) b.sprite = sprite_;
    b.color = color_;
    b.flipX = flipX_;
    b.flipY = flipY_;
    // The local corners may still be those of an earlier sprite here; BuildQuads returns before
    // reading them, and setting a sprite rebuilds them.
    if (!sprite_) return b;
    const Texture& texture = sprite_->SpriteTexture();
    const Rect r = sprite_->TextureRect();
    const Vector2 pivot = sprite_->Pivot();
    const float ppu = sprite_->PixelsPerUnit();
    const float w = r.width / ppu, h = r.height / ppu;
    // The pivot is a fraction of the size: a 100x50 pixel sprite at 100 pixels per unit with pivot
    // (0.5, 0.5) is 1 by 0.5 units, so left is -0.5 and bottom -0.25.
    const float left = -pivot.x * w, bottom = -pivot.y * h;
    float u0 = r.x / texture.Width(), u1 = (r.x + r.width) / texture.Width();
    float vTop = r.y / texture.Height(), vBottom = (r.y + r.height) / texture.Height();
    // Flips swap texture coordinates, not corners, so the quad stays in place even with an
    // off-centre pivot.
    if (flipX_) std::swap(u0, u1);
    if (flipY_) std::swap(vTop, vBottom);
    b.local[0] = {left, bottom, 0};
    b.local[1] = {left + w, bottom, 0};
    b.local[2] = {left + w, bottom + h, 0};
    b.local[3] = {left, bottom + h, 0};
    // Positions stay empty here; the loop at the end fills them from the local corners.
    b.corners[0] = {{}, {u0, vBottom}, color_};
    b.corners[1] = {{}, {u1, vBottom}, color_};
    b.corners[2] = {{}, {u1, vTop}, color_};
    b.corners[3] = {{}, {u0, vTop}, color_};
  }
  if (!sprite_) return b;
  const Vector3 position = t.Position(), scale = t.LossyScale();
  const Quaternion rotation = t.Rotation();
  // Compared bit for bit, so the matrix is the one TRS would make.
  if (b.hasWorld && std::memcmp(&rotation, &b.rotation, sizeof rotation) == 0 &&
      std::memcmp(&scale, &b.scale, sizeof scale) == 0) {
    // Elements 12 to 14 hold the translation, the only part a pure move changes.
    b.world.m[12] = position.x, b.world.m[13] = position.y, b.world.m[14] = position.z;
  } else {
    b.world = Matrix4x4::TRS(position, rotation, scale);
    b.rotation = rotation;
    b.scale = scale;
    b.hasWorld = true;
  }
  for (int i = 0; i < 4; ++i) b.corners[i].position = b.world.MultiplyPointAffine(b.local[i]);
  return b;
}

void SpriteRenderer::BuildQuads(QuadSink& sink) const {
  if (!sprite_) return;
  const Built& b = Current();
  sink.AddQuad(b.sprite->SpriteTexture(), b.corners);
}

void MeshRenderer::BuildQuads(QuadSink& sink) const {
  if (!mesh || mesh->Triangles().empty()) return;
  const auto texture = SharedMaterial()->GetTexture("_MainTex");
  const Transform& t = Owner().GetTransform();
  const Matrix4x4 world = Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
  const auto& positions = mesh->Vertices();
  const auto& uv = mesh->Uv();
  const auto& colors = mesh->Colors();
  // Uv and colours must each be empty or as long as the positions, since they are read by the same
  // index.
  std::vector<QuadVertex> vertices(positions.size());
  for (size_t i = 0; i < positions.size(); ++i)
    vertices[i] = {world.MultiplyPoint(positions[i]), uv.empty() ? Vector2{} : uv[i],
                   colors.empty() ? Color{1, 1, 1, 1} : colors[i]};
  sink.AddTriangles(texture ? *texture : Texture::White(), vertices, mesh->Triangles());
}

// Sorts by the box centre, not the object's origin: centre z 2, scale 3 and object z 5, unrotated,
// give z 11.
Vector3 MeshRenderer::SortingPoint() const {
  const Transform& t = Owner().GetTransform();
  if (!mesh) return t.Position();
  return Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale()).MultiplyPoint(mesh->LocalBounds().center);
}

}  // namespace keelson::engine
