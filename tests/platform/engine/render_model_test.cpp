// The render data model without a GPU: where a camera puts points, the quads a sprite renderer and
// the triangles a mesh renderer make, materials shared and owned, sorting layers, and the refusals of
// unusable render targets and meshes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/render_pipeline.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

// A texture held in plain memory, so the tests can build sprites and materials without a graphics
// device.
class PixelTexture final : public Texture {
 public:
  // Each pixel takes four bytes and each byte is 255, which gives opaque white. The cast makes the
  // whole product a size_t, so a large size does not overflow int.
  PixelTexture(int w, int h) : w_(w), h_(h), pixels_(size_t(w) * h * 4, 255) {}
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  std::span<const uint8_t> Pixels() const override { return pixels_; }

 private:
  int w_, h_;
  std::vector<uint8_t> pixels_;
};

// A sprite cut from a region of a texture. At 100 pixels per unit, a region 100 pixels wide is one
// world unit wide before the object's scale.
class RegionSprite final : public Sprite {
 public:
  RegionSprite(const Texture& t, Rect r, Vector2 pivot) : texture_(t), rect_(r), pivot_(pivot) {}
  const Texture& SpriteTexture() const override { return texture_; }
  Rect TextureRect() const override { return rect_; }
  Vector2 Pivot() const override { return pivot_; }
  float PixelsPerUnit() const override { return 100; }

 private:
  // Held by reference, not owned: the texture must outlive the sprite, so a test declares it
  // before the renderers that use it.
  const Texture& texture_;
  Rect rect_;
  Vector2 pivot_;
};

// Stands in for the renderer's output. Quads pile up over calls, while each AddTriangles call
// overwrites the one before, so a recorder used twice shows only the latest triangles.
struct QuadRecorder final : QuadSink {
  void AddQuad(const Texture&, const QuadVertex (&corners)[4]) override {
    quads.emplace_back(corners, corners + 4);
  }
  void AddTriangles(const Texture& texture, std::span<const QuadVertex> vertices,
                    std::span<const uint32_t> indices) override {
    // Only the address is kept, for comparing which texture was drawn. It says nothing about the
    // texture's lifetime.
    triangleTexture = &texture;
    triangleVertices.assign(vertices.begin(), vertices.end());
    triangleIndices.assign(indices.begin(), indices.end());
  }
  std::vector<std::vector<QuadVertex>> quads;
  const Texture* triangleTexture = nullptr;
  std::vector<QuadVertex> triangleVertices;
  std::vector<uint32_t> triangleIndices;
};

using RenderModel = keelson::testing::EngineTest;

// Compares each component on its own within 1e-4, since matrix products do not give exact floats.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(RenderModel, OrthographicCameraMapsItsViewToClipSpace) {
  auto& object = SceneObject::Create("camera");
  object.GetTransform().SetPosition({2, 1, -10});
  auto& camera = object.AddComponent<Camera>();
  camera.orthographicSize = 4;
  // The right-hand matrix applies first: world to camera space, then camera to clip space.
  const Matrix4x4 viewProjection = camera.ProjectionMatrix(0.5f) * camera.WorldToCameraMatrix();
  // Half-height 4 and aspect 0.5: x spans 2 units either side of the camera, y 4.
  ExpectNear(viewProjection.MultiplyPoint({2, 1, 0}), {0, 0, viewProjection.MultiplyPoint({2, 1, 0}).z});
  // The point is 2 right of the camera and 4 above it, which is exactly the view's top right
  // corner, so both clip coordinates are 1.
  EXPECT_NEAR(viewProjection.MultiplyPoint({4, 5, 0}).x, 1, 1e-4f);
  EXPECT_NEAR(viewProjection.MultiplyPoint({4, 5, 0}).y, 1, 1e-4f);
  // Farther from the camera is deeper.
  EXPECT_LT(viewProjection.MultiplyPoint({2, 1, 0}).z, viewProjection.MultiplyPoint({2, 1, 5}).z);
  // Depth is measured along the view axis alone: 0 - (-10) = 10, although the point is also off to
  // the side in x and y.
  EXPECT_FLOAT_EQ(camera.DepthOf({0, 0, 0}), 10);
}

TEST_F(RenderModel, PerspectiveCameraShrinksWithDistance) {
  auto& camera = SceneObject::Create("camera").AddComponent<Camera>();
  camera.orthographic = false;
  // Half of 90 degrees has a tangent of 1, so at distance d the view reaches d units to each side.
  // A point at x = 1 lands on 1/1 = 1 at distance 1 and on 1/2 = 0.5 at distance 2.
  camera.fieldOfView = 90;
  const Matrix4x4 vp = camera.ProjectionMatrix(1) * camera.WorldToCameraMatrix();
  EXPECT_NEAR(vp.MultiplyPoint({1, 1, 1}).x, 1, 1e-4f);
  EXPECT_NEAR(vp.MultiplyPoint({1, 1, 2}).x, 0.5f, 1e-4f);
}

TEST_F(RenderModel, SpriteQuadFollowsRegionPivotFlipAndTransform) {
  PixelTexture texture(200, 100);
  struct Case {
    bool flipX, flipY;
    Vector2 uvBottomLeft, uvTopRight;
  };
  // The region covers pixels 100 to 200 of a width of 200, so u runs from 0.5 to 1. The unflipped
  // bottom corner has v = 1 and the top one v = 0. A flip swaps the two ends of its own axis.
  const Case cases[] = {
      {false, false, {0.5f, 1}, {1, 0}},
      {true, false, {1, 1}, {0.5f, 0}},
      {false, true, {0.5f, 0}, {1, 1}},
      {true, true, {1, 0}, {0.5f, 1}},
  };
  for (const Case& c : cases) {
    auto& object = SceneObject::Create("sprite");
    object.GetTransform().SetPosition({1, 2, 3});
    object.GetTransform().SetLocalScale({2, 2, 1});
    auto& renderer = object.AddComponent<SpriteRenderer>();
    // The right half of the texture, pivot at its bottom left: 1 x 1 world units before scaling.
    renderer.SetSprite(std::make_shared<RegionSprite>(texture, Rect{100, 0, 100, 100}, Vector2{0, 0}));
    renderer.SetFlipX(c.flipX);
    renderer.SetFlipY(c.flipY);
    QuadRecorder recorder;
    renderer.BuildQuads(recorder);
    ASSERT_EQ(recorder.quads.size(), 1u);
    const auto& q = recorder.quads[0];
    // The pivot is the region's bottom left, so corner 0 sits on the object's position. The
    // opposite corner is 1 x 1 units scaled by 2 away, at (3, 4, 3). Flipping changes only the uv,
    // so these hold in each case.
    ExpectNear(q[0].position, {1, 2, 3});
    ExpectNear(q[2].position, {3, 4, 3});
    EXPECT_EQ(q[0].uv, c.uvBottomLeft) << c.flipX << c.flipY;
    EXPECT_EQ(q[2].uv, c.uvTopRight) << c.flipX << c.flipY;
  }
}

TEST_F(RenderModel, RendererWithoutSpriteDrawsNothing) {
  auto& renderer = SceneObject::Create("empty").AddComponent<SpriteRenderer>();
  QuadRecorder recorder;
  renderer.BuildQuads(recorder);
  EXPECT_TRUE(recorder.quads.empty());
}

TEST_F(RenderModel, MeshTrianglesAreInTheWorldWithTheMaterialsTexture) {
  auto& object = SceneObject::Create("hull");
  object.GetTransform().SetPosition({1, 0, 5});
  object.GetTransform().SetLocalScale({2, 2, 2});
  auto& renderer = object.AddComponent<MeshRenderer>();
  // No colours are given, which the mesh accepts; its vertices are then drawn white.
  renderer.mesh =
      std::make_shared<Mesh>(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                             std::vector<uint32_t>{0, 1, 2}, std::vector<Vector2>{{0, 1}, {1, 1}, {0, 0}});
  renderer.SetSharedMaterial(Material::FromShaderName("KS/MainCharactor"));
  QuadRecorder recorder;
  renderer.BuildQuads(recorder);
  EXPECT_EQ(recorder.triangleTexture, &Texture::White());  // the material has no texture
  ASSERT_EQ(recorder.triangleVertices.size(), 3u);
  // Vertex (1, 0, 0) scaled by 2 and moved by (1, 0, 5) gives (3, 0, 5): the positions handed to
  // the sink are already in world space.
  ExpectNear(recorder.triangleVertices[1].position, {3, 0, 5});
  EXPECT_EQ(recorder.triangleVertices[2].uv, (Vector2{0, 0}));
  EXPECT_EQ(recorder.triangleVertices[0].color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(recorder.triangleIndices, (std::vector<uint32_t>{0, 1, 2}));
  // The mesh's box runs from 0 to 1 in x and y, so its centre (0.5, 0.5, 0) becomes (1, 1, 0) when
  // scaled and (2, 1, 5) when moved.
  ExpectNear(renderer.SortingPoint(), {2, 1, 5});  // the box's centre, not the object's origin

  // The renderer's own material instance is what it draws with.
  PixelTexture planks(4, 4);
  // The deleter does nothing because planks lives on the stack; an ordinary shared_ptr would try
  // to delete it.
  auto texture = std::shared_ptr<const Texture>(&planks, [](const Texture*) {});
  renderer.GetMaterial().SetTexture("_MainTex", texture);
  renderer.BuildQuads(recorder);
  EXPECT_EQ(recorder.triangleTexture, &planks);
}

TEST(RenderModelNames, MeshesThatDoNotFitTogetherAreRefusedByName) {
  using V = std::vector<Vector3>;
  using I = std::vector<uint32_t>;
  struct Case {
    V vertices;
    I triangles;
    std::vector<Vector2> uv;
    std::vector<Color> colors;
    const char* error;
  };
  // Each case breaks one rule and is otherwise well formed, so the message can only come from that
  // rule. In the second, "index 2" is the place in the list and 3 the value there, one past the
  // last vertex, which is 2.
  const Case cases[] = {
      {V(3), I{0, 1}, {}, {}, "a mesh's triangles are three indices each, and 2 indices are not"},
      {V(3), I{0, 1, 3}, {}, {}, "a mesh's triangle index 2 is 3, past its 3 vertices"},
      {V(3), I{0, 1, 2}, std::vector<Vector2>(2), {}, "a mesh has 3 vertices and 2 uv coordinates"},
      {V(3), I{0, 1, 2}, {}, std::vector<Color>(4), "a mesh has 3 vertices and 4 colours"},
  };
  for (const Case& c : cases) {
    try {
      Mesh mesh(c.vertices, c.triangles, c.uv, c.colors);
      // Reached only when the constructor accepts the mesh. It records a failure without stopping,
      // so the remaining cases still run.
      ADD_FAILURE() << c.error;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(RenderModelNames, BoundsGrowToEncloseWhatTheyAreGiven) {
  // The second value is the half-size: centre 0 with 1 on each axis spans -1 to 1.
  Bounds box{{0, 0, 0}, {1, 1, 1}};
  // Only the side that falls short moves: the maximum x goes from 1 to 3 and the minimum stays at
  // -1, so the centre shifts.
  box.Encapsulate(Vector3{3, 0, 0});
  EXPECT_EQ(box.Min(), (Vector3{-1, -1, -1}));
  EXPECT_EQ(box.Max(), (Vector3{3, 1, 1}));
  box.Encapsulate(Bounds{{0, -5, 0}, {0.5f, 0.5f, 0.5f}});
  // The added box reaches down to y = -5.5, so y spans -5.5 to 1, which is 6.5. x still spans -1
  // to 3, and z -1 to 1.
  EXPECT_EQ(box.Size(), (Vector3{4, 6.5f, 2}));
  // A point exactly on the corner counts as inside.
  EXPECT_TRUE(box.Contains({3, 1, 1}));
  EXPECT_FALSE(box.Contains({3.01f, 0, 0}));
}

TEST_F(RenderModel, OwnMaterialIsACopyTheSharedOneDoesNotSee) {
  auto shared = Material::FromShaderName("KS/battelCharactor");
  auto& a = SceneObject::Create("a").AddComponent<SpriteRenderer>();
  auto& b = SceneObject::Create("b").AddComponent<SpriteRenderer>();
  a.SetSharedMaterial(shared);
  b.SetSharedMaterial(shared);
  // Asking for the renderer's own material gives it a copy. From then on SharedMaterial() of that
  // renderer returns the copy too, while the other renderer keeps the original pointer.
  a.GetMaterial().SetColor({1, 0, 0, 1});
  EXPECT_EQ(shared->GetColor(), (Color{1, 1, 1, 1}));
  EXPECT_EQ(a.SharedMaterial()->GetColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(b.SharedMaterial(), shared);
  EXPECT_EQ(a.GetMaterial().GetShader().Name(), "KS/battelCharactor");
}

TEST(RenderModelNames, BuiltInShadersAndUnknownNames) {
  for (const char* name :
       {"Sprites/Default", "KS/MainCharactor", "KS/battelCharactor", "Hidden/BasicBlit", "Hidden/Blur"})
    EXPECT_NE(Shader::Find(name), nullptr) << name;
  EXPECT_EQ(Shader::Find("KS/Nothing"), nullptr);
  // The inner handler checks the message and throws again, so that EXPECT_THROW still sees the
  // exception and checks its type.
  EXPECT_THROW(
      {
        try {
          Material::FromShaderName("KS/Nothing");
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "no shader named 'KS/Nothing'");
          throw;
        }
      },
      std::invalid_argument);
}

TEST(RenderModelNames, SortingLayersKeepTheirOrder) {
  EXPECT_EQ(SortingLayers::ValueOf("Default"), 0);
  const int32_t sea = SortingLayers::Add("Sea-model-test");
  const int32_t boats = SortingLayers::Add("Boats-model-test");
  EXPECT_LT(sea, boats);
  // Adding a known name gives back the value it already has, so this test also holds when it is
  // repeated in one process.
  EXPECT_EQ(SortingLayers::Add("Sea-model-test"), sea);
  EXPECT_EQ(SortingLayers::ValueOf("never-added"), -1);
}

TEST(RenderModelNames, UnusableRenderTargetsAreRefusedByName) {
  struct Case {
    RenderTextureDescriptor descriptor;
    const char* error;
  };
  // The fields are width, height, depth bits and samples, and each case spoils just one of them.
  const Case cases[] = {
      {{0, 16, 32, 1}, "a render texture needs a positive size, not 0x16"},
      {{16, 16, 24, 1}, "a render texture's depth is 0 or 32 bits, not 24"},
      {{16, 16, 32, 0}, "a render texture needs 1 sample or more"},
  };
  for (const Case& c : cases) {
    try {
      RenderTexture texture(c.descriptor);
      ADD_FAILURE() << c.error;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    CommandBuffer commands;
    // The command buffer refuses the same descriptors while recording, not later when the commands
    // are carried out, and a refused call leaves no command behind.
    EXPECT_THROW(commands.GetTemporaryRT("_T", c.descriptor, FilterMode::Point), std::invalid_argument);
    EXPECT_TRUE(commands.Commands().empty());
  }
}

}  // namespace
}  // namespace keelson::engine
