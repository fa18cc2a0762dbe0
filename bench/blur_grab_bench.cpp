// The blur grab pass at 640 x 1386 on llvmpipe, each frame waited for (a one-pixel read-back), so the
// GPU's work is in its time: a frame without the pass, with a plain full-screen copy (the pass with no
// blur amount, the floor) and with the blur. What a pass adds is its row minus the first.
// Interleaved: the three frames take turns within each iteration, so the machine's load falls on all
// of them alike; the counters are the medians of each kind of frame and the ratio of what the blur
// adds to what the copy adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"
#include "platform/render/blur_grab_pass.h"
#include "platform/render/graphics.h"

#include "headless_gpu.h"

namespace {

using namespace keelson;

constexpr int kWidth = 640, kHeight = 1386, kTexture = 64;

class Stripes final : public engine::Texture {
 public:
  Stripes() : pixels_(size_t(kTexture) * kTexture * 4) {
    for (size_t i = 0; i < pixels_.size(); i += 4)
      pixels_[i] = uint8_t(i / 4 % kTexture * 4), pixels_[i + 1] = uint8_t(i / 4 / kTexture * 4),
      pixels_[i + 2] = 128, pixels_[i + 3] = 255;
  }
  int Width() const override { return kTexture; }
  int Height() const override { return kTexture; }
  std::span<const uint8_t> Pixels() const override { return pixels_; }

 private:
  std::vector<uint8_t> pixels_;
};

class WholeScreen final : public engine::Sprite {
 public:
  const engine::Texture& SpriteTexture() const override { return texture_; }
  engine::Rect TextureRect() const override { return {0, 0, kTexture, kTexture}; }
  engine::Vector2 Pivot() const override { return {0.5f, 0.5f}; }
  float PixelsPerUnit() const override { return 100; }

 private:
  Stripes texture_;
};

// A camera over one sprite that fills the screen.
void AddCameraOverBackdrop() {
  auto& cameraObject = engine::SceneObject::Create("camera");
  cameraObject.GetTransform().SetPosition({0, 0, -10});
  cameraObject.AddComponent<engine::Camera>().orthographicSize = kHeight / 200.0f;
  auto& sprite = engine::SceneObject::Create("backdrop");
  sprite.GetTransform().SetLocalScale({kWidth / float(kTexture), kHeight / float(kTexture), 1});
  sprite.AddComponent<engine::SpriteRenderer>().SetSprite(std::make_shared<WholeScreen>());
}

enum class Pass { kNone, kCopy, kBlur };

void GrabPass(benchmark::State& state, Pass pass) {
  auto& context = bench::HeadlessGpu();
  render::Graphics graphics(context.GetGl(), kWidth, kHeight);
  auto engine = std::make_unique<engine::Engine>();
  graphics.Install(*engine);
  AddCameraOverBackdrop();
  std::shared_ptr<render::BlurGrabPass> feature;
  if (pass != Pass::kNone) {
    render::BlurGrabPass::Settings settings;
    if (pass == Pass::kBlur) settings.m_BlurAmount = {float(state.range(0)), float(state.range(0))};
    settings.downsample = pass == Pass::kBlur ? int(state.range(1)) : 1;
    feature = std::make_shared<render::BlurGrabPass>(settings);
    engine::RenderFeatures::Add(feature);
  }
  auto& renderer = graphics.Renderer();
  for (auto _ : state) {
    engine->Step(1.0 / 60);
    bench::SyncGpu(renderer.GetGl(), renderer.ScreenFramebuffer());
  }
  if (feature) engine::RenderFeatures::Remove(*feature);
  engine.reset();
  engine::GlobalTextures::Clear();
  state.counters["blits_per_frame"] = renderer.LastFrame().blits;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void GrabPassInterleaved(benchmark::State& state) {
  auto& context = bench::HeadlessGpu();
  render::Graphics graphics(context.GetGl(), kWidth, kHeight);
  auto engine = std::make_unique<engine::Engine>();
  graphics.Install(*engine);
  AddCameraOverBackdrop();
  render::BlurGrabPass::Settings copy, blur;
  copy.downsample = 1;
  blur.m_BlurAmount = {float(state.range(0)), float(state.range(0))};
  blur.downsample = int(state.range(1));
  const std::shared_ptr<engine::RenderFeature> features[] = {
      nullptr, std::make_shared<render::BlurGrabPass>(copy), std::make_shared<render::BlurGrabPass>(blur)};
  std::vector<double> ms[3];
  auto& renderer = graphics.Renderer();
  for (auto _ : state) {
    for (int kind = 0; kind < 3; ++kind) {
      if (features[kind]) engine::RenderFeatures::Add(features[kind]);
      const auto start = std::chrono::steady_clock::now();
      engine->Step(1.0 / 60);
      bench::SyncGpu(renderer.GetGl(), renderer.ScreenFramebuffer());
      ms[kind].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (features[kind]) engine::RenderFeatures::Remove(*features[kind]);
    }
  }
  engine.reset();
  engine::GlobalTextures::Clear();
  const double none = Median(ms[0]), copied = Median(ms[1]), blurred = Median(ms[2]);
  state.counters["none_ms"] = none;
  state.counters["copy_ms"] = copied;
  state.counters["blur_ms"] = blurred;
  state.counters["blur_over_copy"] = (blurred - none) / (copied - none);
}

// Blur radius in screen pixels, downsample.
BENCHMARK(GrabPassInterleaved)->Args({8, 4})->Args({16, 4})->Args({8, 2})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MinTime(3);

BENCHMARK_CAPTURE(GrabPass, none, Pass::kNone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(GrabPass, copy, Pass::kCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
// Blur radius in screen pixels, downsample.
BENCHMARK_CAPTURE(GrabPass, blur, Pass::kBlur)
    ->Args({8, 2})
    ->Args({4, 4})
    ->Args({8, 4})
    ->Args({16, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
