// Particle emitters on llvmpipe: one draw per emitter whatever its particles, the same frame without a
// driver, a stopped emitter leaving the picture, a replaced sprite kept until drawn, and a picture of
// rain against a golden image.
#include <gtest/gtest.h>

#include "platform/engine/particle_emitter.h"
#include "platform/engine/render_pipeline.h"
#include "platform/engine/random.h"
#include "platform/render/no_driver_gl.h"
#include "render_fixture.h"

namespace keelson::testing {
namespace {

using engine::ParticleEmitter;

class ParticleEmitterPictures : public RenderTest {
 protected:
  // Rain across the top of the screen falling to its bottom.
  ParticleEmitter& AddRain() {
    auto& object = engine::SceneObject::Create("rain");
    object.GetTransform().SetPosition({0, 0.34f, 0});
    auto& rain = object.AddComponent<ParticleEmitter>();
    rain.rate = 60, rain.lifetime = 1.2f, rain.startSpeed = 0.6f, rain.direction = {0.2f, -1};
    rain.spread = 6, rain.area = {0.7f, 0}, rain.startSize = 0.02f;
    rain.startColor = {0.7f, 0.8f, 1, 1}, rain.endColor = {0.2f, 0.3f, 1, 0.25f};
    return rain;
  }
};

TEST_F(ParticleEmitterPictures, EachEmitterIsOneDrawOfAllItsParticles) {
  AddCamera();
  ParticleEmitter& rain = AddRain();
  render::Graphics withoutPixels(render::NoDriverGl(), kSize, kSize);
  withoutPixels.Install(*engine_);  // both draw the engine's frame
  Frames(90);
  const size_t live = rain.ParticleCount();
  ASSERT_GT(live, 50u);
  const render::FrameStats gpu = graphics_->Renderer().LastFrame(), none = withoutPixels.Renderer().LastFrame();
  EXPECT_EQ(gpu.draws, 1);
  EXPECT_EQ(gpu.quads, int(live));
  EXPECT_EQ(std::tie(none.draws, none.quads), std::tie(gpu.draws, gpu.quads));

  // A second emitter of a sprite of its own is a second draw.
  ParticleEmitter& snow = AddRain();
  snow.sprite = std::make_shared<WholeSprite>(ImageTexture::Solid(4, 0xffffffff));
  Frames(30);
  EXPECT_EQ(graphics_->Renderer().LastFrame().draws, 2);
  EXPECT_EQ(graphics_->Renderer().LastFrame().quads, int(rain.ParticleCount() + snow.ParticleCount()));
  engine_.reset();  // before the graphics its systems draw with
}

// Drawn from what it held last frame, an emitter whose particles all ended would leave them on screen.
TEST_F(ParticleEmitterPictures, AStoppedEmittersParticlesLeaveThePicture) {
  AddCamera();
  ParticleEmitter& rain = AddRain();
  Frames(60);
  ASSERT_GT(graphics_->Renderer().LastFrame().quads, 0);
  rain.emitting = false;
  Frames(80);
  EXPECT_EQ(rain.ParticleCount(), 0u);
  EXPECT_EQ(graphics_->Renderer().LastFrame().quads, 0);
  const auto pixels = Draw();
  for (int y = 0; y < kSize; y += 4)
    for (int x = 0; x < kSize; x += 4) ASSERT_EQ(PixelAt(pixels, x, y), 0x000000ffu) << x << ", " << y;
}

// Between the batching of the transparent renderers and their draw, gives the emitter another sprite.
class SpriteSwap final : public engine::RenderFeature, public engine::RenderPass {
 public:
  SpriteSwap(ParticleEmitter& emitter, const int& gone)
      : engine::RenderPass(engine::RenderPassEvent::BeforeRenderingTransparents), emitter_(emitter), gone_(gone) {}
  void AddRenderPasses(engine::PassQueue& queue, const engine::CameraRendering&) override {
    queue.EnqueuePass(*this);
  }
  void Execute(engine::RenderContext&, const engine::CameraRendering&) override {
    emitter_.sprite = std::make_shared<WholeSprite>(ImageTexture::Solid(2, 0xff0000ff));
    goneAtSwap = gone_;
  }
  int goneAtSwap = -1;

 private:
  ParticleEmitter& emitter_;
  const int& gone_;
};

TEST_F(ParticleEmitterPictures, ASpriteReplacedBeforeTheDrawLivesUntilItIsDrawn) {
  AddCamera();
  ParticleEmitter& rain = AddRain();
  int gone = 0;
  rain.sprite = std::make_shared<WholeSprite>(std::make_shared<CountedTexture>(gone));
  Frames(30);
  auto swap = std::make_shared<SpriteSwap>(rain, gone);
  engine::RenderFeatures::Add(swap);
  Frames(1);
  engine::RenderFeatures::Remove(*swap);
  EXPECT_EQ(swap->goneAtSwap, 0) << "the batched texture was freed before its draw";
  Frames(1);
  EXPECT_EQ(gone, 1) << "let go once the next sprite is built";
  engine_.reset();
}

TEST_F(ParticleEmitterPictures, RainFallsFadingAsItAges) {
  engine::Random::InitState(3);
  AddCamera();
  AddRain();
  Frames(90);
  ExpectGolden("particle_rain", Draw());
}

}  // namespace
}  // namespace keelson::testing
