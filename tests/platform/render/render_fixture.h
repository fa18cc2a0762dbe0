#pragma once
// A headless renderer per test on one EGL context for the whole test program, textures of solid
// colours, and golden images: a picture is compared with tests/platform/render/golden/NAME.png channel
// by channel within a tolerance; KEELSON_UPDATE_GOLDEN=1 writes the pictures instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/mesh.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"
#include "platform/render/graphics.h"
#include "platform/render/headless_context.h"
#include "platform/render/png_file.h"
#include "support/engine_fixture.h"

namespace keelson::testing {

inline render::HeadlessContext& SharedContext() {
  static render::HeadlessContext context;
  return context;
}

// A white 2 × 2 texture that counts, in `gone`, when it is freed: for what must outlive its draw.
class CountedTexture final : public engine::Texture {
 public:
  explicit CountedTexture(int& gone) : gone_(gone) {}
  ~CountedTexture() override { ++gone_; }
  int Width() const override { return 2; }
  int Height() const override { return 2; }
  std::span<const uint8_t> Pixels() const override { return pixels_; }

 private:
  int& gone_;
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(16, 255);
};

class ImageTexture final : public engine::Texture {
 public:
  ImageTexture(int w, int h, std::vector<uint8_t> rgba) : w_(w), h_(h), rgba_(std::move(rgba)) {}
  // Quadrants, top left, top right, bottom left, bottom right.
  static std::shared_ptr<ImageTexture> Quadrants(int size, const uint32_t (&colors)[4]) {
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const uint32_t c = colors[(y >= size / 2) * 2 + (x >= size / 2)];
        uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
        p[0] = c >> 24, p[1] = (c >> 16) & 255, p[2] = (c >> 8) & 255, p[3] = c & 255;
      }
    return std::make_shared<ImageTexture>(size, size, std::move(rgba));
  }
  static std::shared_ptr<ImageTexture> Solid(int size, uint32_t rgba) {
    return Quadrants(size, {rgba, rgba, rgba, rgba});
  }
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  std::span<const uint8_t> Pixels() const override { return rgba_; }

 private:
  int w_, h_;
  std::vector<uint8_t> rgba_;
};

class WholeSprite final : public engine::Sprite {
 public:
  explicit WholeSprite(std::shared_ptr<const engine::Texture> t) : texture_(std::move(t)) {}
  const engine::Texture& SpriteTexture() const override { return *texture_; }
  engine::Rect TextureRect() const override {
    return {0, 0, float(texture_->Width()), float(texture_->Height())};
  }
  engine::Vector2 Pivot() const override { return {0.5f, 0.5f}; }
  float PixelsPerUnit() const override { return 100; }

 private:
  std::shared_ptr<const engine::Texture> texture_;
};

class RenderTest : public EngineTest {
 protected:
  static constexpr int kSize = 64;

  RenderTest() { graphics_->Install(*engine_); }
  ~RenderTest() override {
    engine_.reset();  // its systems refer to the graphics
    engine::GlobalTextures::Clear();
  }

  // A camera at z = -10 looking at z = 0 where one world unit is 100 pixels: the screen spans
  // x and y from -0.32 to 0.32.
  engine::Camera& AddCamera(const std::string& name = "camera") {
    auto& object = engine::SceneObject::Create(name);
    object.GetTransform().SetPosition({0, 0, -10});
    auto& camera = object.AddComponent<engine::Camera>();
    camera.orthographicSize = 0.32f;
    camera.backgroundColor = {0, 0, 0, 1};
    return camera;
  }

  // A sprite of `texture` centred at pixel (x, y) of the screen, y down from the top.
  engine::SpriteRenderer& AddSprite(std::shared_ptr<const engine::Texture> texture, float x, float y,
                                    float z = 0, int layer = 0) {
    auto& object = engine::SceneObject::Create("sprite");
    object.GetTransform().SetPosition({(x - kSize / 2.0f) / 100, (kSize / 2.0f - y) / 100, z});
    object.SetLayer(layer);
    auto& renderer = object.AddComponent<engine::SpriteRenderer>();
    renderer.SetSprite(std::make_shared<WholeSprite>(std::move(texture)));
    return renderer;
  }

  // A square mesh of `size` pixels centred at pixel (x, y), y down; a triangle (its lower left half)
  // when `triangle`.
  engine::MeshRenderer& AddMesh(float x, float y, float z, float size, bool triangle = false,
                                std::vector<engine::Color> colors = {}) {
    auto& object = engine::SceneObject::Create("mesh");
    object.GetTransform().SetPosition({(x - kSize / 2.0f) / 100, (kSize / 2.0f - y) / 100, z});
    const float h = size / 200;
    std::vector<engine::Vector3> vertices{{-h, -h, 0}, {h, -h, 0}, {-h, h, 0}};
    std::vector<uint32_t> triangles{0, 1, 2};
    if (!triangle) vertices.push_back({h, h, 0}), triangles.insert(triangles.end(), {1, 3, 2});
    auto& renderer = object.AddComponent<engine::MeshRenderer>();
    renderer.mesh = std::make_shared<engine::Mesh>(std::move(vertices), std::move(triangles),
                                                   std::vector<engine::Vector2>{}, std::move(colors));
    return renderer;
  }

  std::vector<uint8_t> Draw() {
    Frames(1);
    return graphics_->Renderer().ReadScreen();
  }

  static uint32_t PixelAt(const std::vector<uint8_t>& rgba, int x, int y, int width = kSize) {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }

  void ExpectGolden(const std::string& name, const std::vector<uint8_t>& rgba, int tolerance = 3) {
    const std::filesystem::path path = std::filesystem::path(KEELSON_GOLDEN_DIR) / (name + ".png");
    if (std::getenv("KEELSON_UPDATE_GOLDEN")) {
      render::WritePng(path, kSize, kSize, rgba);
      return;
    }
    const render::Image golden = render::ReadPng(path);
    ASSERT_EQ(golden.width, kSize);
    ASSERT_EQ(golden.height, kSize);
    int worst = 0, differing = 0;
    for (size_t i = 0; i < rgba.size(); ++i) {
      const int d = std::abs(int(rgba[i]) - int(golden.rgba[i]));
      worst = std::max(worst, d);
      differing += d > tolerance;
    }
    EXPECT_EQ(differing, 0) << name << ": " << differing << " channels differ by more than " << tolerance
                            << " (worst " << worst << ")";
  }

  std::unique_ptr<render::Graphics> graphics_ =
      std::make_unique<render::Graphics>(SharedContext().GetGl(), kSize, kSize);
};

}  // namespace keelson::testing
