// What a camera keeps between frames (its sorted renderers, their quads, the world values of their
// transforms): every change between two frames is drawn, and a kept order repaired after keys change
// draws as a renderer that sorts from nothing.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/render/gl_renderer.h"
#include "render_fixture.h"

namespace keelson::testing {
namespace {

constexpr uint32_t kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff, kWhite = 0xffffffff;

// A sprite red in its top half and blue in its bottom half at pixel (16, 32), a child of `parent` at
// the world's origin, over a green one at the same place. One scene for each case of a test.
class KeptFramesScene final : public RenderTest {
 public:
  KeptFramesScene() {
    camera_ = &AddCamera();
    camera_->cullingMask = ~(1u << 3);
    under_ = &AddSprite(ImageTexture::Solid(16, kWhite), 16, 32);
    under_->SetColor({0, 1, 0, 1});
    under_->GetMaterial();  // its own, so that a case changes no more than its shader
    sprite_ = &AddSprite(ImageTexture::Quadrants(16, {kRed, kRed, kBlue, kBlue}), 16, 32, 0, 1);
    sprite_->SetSortingOrder(1);
    sprite_->Owner().SetParent(&parent_);
  }
  void TestBody() override {}
  using RenderTest::Draw;
  using RenderTest::Frames;
  using RenderTest::graphics_;
  using RenderTest::PixelAt;

  engine::SceneObject& parent_ = engine::SceneObject::Create("parent");
  engine::Camera* camera_ = nullptr;
  engine::SpriteRenderer* under_ = nullptr;
  engine::SpriteRenderer* sprite_ = nullptr;
};

TEST(RendererKeptFrames, EveryChangeBetweenFramesIsDrawn) {
  // The points sampled are the sprite's top half, (16, 28), and the same at x 48.
  constexpr uint32_t kBlack = 0x000000ff;  // the background
  struct Case {
    const char* change;
    std::function<void(KeptFramesScene&)> apply;
    uint32_t at16, at48;
  };
  const Case cases[] = {
      {"its transform moves", [](auto& t) { t.sprite_->Owner().GetTransform().SetPosition({0.16f, 0, 0}); },
       kGreen, kRed},
      {"its parent moves", [](auto& t) { t.parent_.GetTransform().SetLocalPosition({0.32f, 0, 0}); }, kGreen,
       kRed},
      {"its parent turns half round", [](auto& t) { t.parent_.GetTransform().SetEulerAngles({0, 0, 180}); },
       kGreen, kBlue},
      {"it moves to another parent", [](auto& t) {
         auto& other = engine::SceneObject::Create("other");
         other.GetTransform().SetPosition({0.32f, 0, 0});
         t.sprite_->Owner().SetParent(&other, false);
       },
       kGreen, kRed},
      {"its sprite changes",
       [](auto& t) { t.sprite_->SetSprite(std::make_shared<WholeSprite>(ImageTexture::Solid(16, kWhite))); },
       kWhite, kBlack},
      {"its colour changes", [](auto& t) { t.sprite_->SetColor({0, 0, 1, 1}); }, kBlack, kBlack},
      {"it flips", [](auto& t) { t.sprite_->SetFlipY(true); }, kBlue, kBlack},
      {"its order falls below", [](auto& t) { t.sprite_->SetSortingOrder(-1); }, kGreen, kBlack},
      {"its material changes", [](auto& t) {
         auto tint = engine::Material::FromShaderName("Sprites/Default");
         tint->SetColor({0, 0, 0, 1});
         t.sprite_->SetSharedMaterial(tint);
       },
       kBlack, kBlack},
      {"it is disabled", [](auto& t) { t.sprite_->SetEnabled(false); }, kGreen, kBlack},
      {"its parent is made inactive", [](auto& t) { t.parent_.SetActive(false); }, kGreen, kBlack},
      {"it is destroyed", [](auto& t) { t.sprite_->Owner().DestroyImmediate(); }, kGreen, kBlack},
      {"its object moves to a layer the camera does not see",
       [](auto& t) { t.sprite_->Owner().SetLayer(3); }, kGreen, kBlack},
      {"the camera stops seeing its layer", [](auto& t) { t.camera_->cullingMask &= ~(1u << 1); }, kGreen,
       kBlack},
      {"the green one's shader turns opaque: drawn first, it hides what is at its depth", [](auto& t) {
         t.under_->GetMaterial().SetShader(engine::Shader::Find("Sprites/Opaque"));
       },
       kGreen, kBlack},
      {"the camera moves across its view", [](auto& t) {
         t.camera_->Owner().GetTransform().SetPosition({-0.32f, 0, -10});
       },
       kBlack, kRed},
      {"another takes its place at its address", [](auto& t) {
         engine::SceneObject& object = t.sprite_->Owner();
         t.sprite_->DestroyImmediate();
         auto& next = object.AddComponent<engine::SpriteRenderer>();
         next.SetSprite(std::make_shared<WholeSprite>(ImageTexture::Solid(16, kWhite)));
         next.SetSortingOrder(1);
       },
       kWhite, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Drawn twice unchanged first, so the camera has kept its frame.
    KeptFramesScene scene;
    scene.Frames(2);
    ASSERT_EQ(scene.PixelAt(scene.graphics_->Renderer().ReadScreen(), 16, 28), kRed);
    c.apply(scene);
    const auto pixels = scene.Draw();
    EXPECT_EQ(scene.PixelAt(pixels, 16, 28), c.at16);
    EXPECT_EQ(scene.PixelAt(pixels, 48, 28), c.at48);
  }
}

// Half-transparent sprites of many colours piled over each other, so the picture shows their whole
// drawing order; many keys are equal, so it shows that ties keep the order renderers joined in.
class RendererKeptOrder : public RenderTest {
 public:
  RendererKeptOrder() {
    cameras_.push_back(&AddCamera());
    std::mt19937 random(11);
    for (int i = 0; i < 300; ++i) {
      const uint32_t rgb = uint32_t(random()) & 0xffffff00u;
      auto& s = AddSprite(ImageTexture::Solid(8 + int(random() % 9), rgb | 0x80), float(random() % 64),
                          float(random() % 64), float(random() % 3));
      s.SetSortingOrder(int(random() % 4));
      sprites_.push_back(&s);
    }
  }

  // The picture of the same renderers from a renderer that has kept nothing.
  std::vector<uint8_t> FromNothing() {
    render::GlRenderer fresh(SharedContext().GetGl(), kSize, kSize);
    std::vector<engine::Renderer*> renderers(sprites_.begin(), sprites_.end());
    fresh.DrawFrame(cameras_, renderers);
    return fresh.ReadScreen();
  }

  std::vector<engine::Camera*> cameras_;
  std::vector<engine::SpriteRenderer*> sprites_;
};

TEST_F(RendererKeptOrder, RepairedOrderDrawsAsAFullSort) {
  struct Step {
    const char* change;
    std::function<void(RendererKeptOrder&)> apply;
  };
  const Step steps[] = {
      {"nothing", [](auto&) {}},
      {"a few orders", [](auto& t) {
         t.sprites_[3]->SetSortingOrder(7);
         t.sprites_[150]->SetSortingOrder(-2);
         t.sprites_[299]->SetSortingOrder(0);
       }},
      {"a few depths", [](auto& t) {
         for (int i : {0, 42, 43, 200}) {
           auto& transform = t.sprites_[size_t(i)]->Owner().GetTransform();
           const auto p = transform.Position();
           transform.SetPosition({p.x, p.y, p.z + 1.5f});
         }
       }},
      {"every depth, reversed", [](auto& t) {
         for (auto* s : t.sprites_) {
           auto& transform = s->Owner().GetTransform();
           const auto p = transform.Position();
           transform.SetPosition({p.x, p.y, -p.z});
         }
       }},
      {"the camera's depth", [](auto& t) {
         t.cameras_[0]->Owner().GetTransform().SetPosition({0, 0, -20});
       }},
      {"the camera across its view", [](auto& t) {
         t.cameras_[0]->Owner().GetTransform().SetPosition({0.05f, -0.03f, -20});
       }},
      {"the camera turns", [](auto& t) {
         t.cameras_[0]->Owner().GetTransform().SetEulerAngles({0, 0, 30});
       }},
      {"a few materials turn opaque", [](auto& t) {
         for (int i : {5, 77, 78, 201})
           t.sprites_[size_t(i)]->GetMaterial().SetShader(engine::Shader::Find("Sprites/Opaque"));
       }},
      {"a few move to a layer the camera does not see", [](auto& t) {
         t.cameras_[0]->cullingMask = ~(1u << 2);
         t.sprites_[8]->Owner().SetLayer(2);
         t.sprites_[9]->Owner().SetLayer(2);
       }},
      {"a few colours, sprites and flips", [](auto& t) {
         t.sprites_[30]->SetColor({1, 0, 1, 0.5f});
         t.sprites_[31]->SetFlipX(true);
         t.sprites_[32]->SetSprite(std::make_shared<WholeSprite>(ImageTexture::Solid(12, 0x00ffff80)));
       }},
      {"two with equal keys swap their keys", [](auto& t) {
         auto& a = *t.sprites_[10];
         auto& b = *t.sprites_[20];
         a.SetSortingOrder(3);
         b.SetSortingOrder(3);
         const auto pa = a.Owner().GetTransform().Position(), pb = b.Owner().GetTransform().Position();
         a.Owner().GetTransform().SetPosition({pa.x, pa.y, 2});
         b.Owner().GetTransform().SetPosition({pb.x, pb.y, 2});
       }},
  };
  Frames(1);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply(*this);
    const auto kept = Draw();
    EXPECT_TRUE(kept == FromNothing());
  }
}

}  // namespace
}  // namespace keelson::testing
