// 2 000 rain particles per frame: the emitter against a plain loop doing the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/matrix.h"
#include "platform/engine/particle_emitter.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "platform/render/graphics.h"
#include "platform/render/no_driver_gl.h"

#include "headless_gpu.h"

namespace {

using namespace keelson;
using engine::Color;
using engine::QuadVertex;
using engine::Vector3;

constexpr int kWidth = 640, kHeight = 1386, kParticles = 2000;
constexpr float kLifetime = 1, kSize = 0.03f, kSpeed = 8, kSpread = 6;
constexpr Color kStart{0.7f, 0.8f, 1, 1}, kEnd{0.2f, 0.3f, 1, 0.25f};

// Rain over the whole screen: 2 000 a second for a second, so 2 000 live once it runs.
engine::ParticleEmitter& AddRain() {
  auto& object = engine::SceneObject::Create("rain");
  object.GetTransform().SetPosition({0, 6, 0});
  auto& rain = object.AddComponent<engine::ParticleEmitter>();
  rain.rate = kParticles / kLifetime, rain.lifetime = kLifetime, rain.maxParticles = kParticles;
  rain.startSpeed = kSpeed, rain.direction = {0.2f, -1}, rain.spread = kSpread, rain.area = {7, 0};
  rain.startSize = kSize, rain.startColor = kStart, rain.endColor = kEnd;
  return rain;
}

void AddCamera() {
  auto& object = engine::SceneObject::Create("camera");
  object.GetTransform().SetPosition({0, 0, -10});
  object.AddComponent<engine::Camera>().orthographicSize = kHeight / 200.0f;
}

// What a quad's corners become for the GPU, as the renderer writes them: position, uv, 8-bit colour.
struct GpuVertex {
  float x, y, z, u, v;
  uint8_t r, g, b, a;
};
uint8_t Channel(float c) { return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255 + 0.5f); }
GpuVertex ToGpu(Vector3 p, engine::Vector2 uv, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return {p.x, p.y, p.z, uv.x, uv.y, r, g, b, a};
}

// Keeps the quads as the renderer's batcher does.
struct QuadList final : engine::QuadSink {
  void AddQuad(const engine::Texture&, const QuadVertex (&corners)[4]) override {
    const Color& c = corners[0].color;
    const uint8_t r = Channel(c.r), g = Channel(c.g), b = Channel(c.b), a = Channel(c.a);
    for (const QuadVertex& v : corners) vertices.push_back(ToGpu(v.position, v.uv, r, g, b, a));
  }
  void AddTriangles(const engine::Texture&, std::span<const QuadVertex>, std::span<const uint32_t>) override {}
  std::vector<GpuVertex> vertices;
};

void Report(benchmark::State& state, double particles) {
  state.counters["particles"] = particles;
  state.counters["cpu_seconds_per_particle"] = benchmark::Counter(
      double(state.iterations()) * particles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The emitter's own work: the engine's frame with no renderer (the particles' system), then its quads
// written into a list; and each of the two alone.
enum class Work { kBoth, kStep, kQuads };

void EmitterWork(benchmark::State& state, Work work) {
  engine::Random::InitState(1);
  engine::Engine engine;
  auto& rain = AddRain();
  for (int i = 0; i < 120; ++i) engine.Step(1.0 / 60);
  QuadList quads;
  double live = 0;
  for (auto _ : state) {
    if (work != Work::kQuads) engine.Step(1.0 / 60);
    if (work != Work::kStep) {
      quads.vertices.clear();
      rain.BuildQuads(quads);
      benchmark::DoNotOptimize(quads.vertices.data());
    }
    live += double(rain.ParticleCount());
  }
  Report(state, live / double(state.iterations()));
}
BENCHMARK_CAPTURE(EmitterWork, step_and_quads, Work::kBoth)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EmitterWork, step, Work::kStep)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EmitterWork, quads, Work::kQuads)->Unit(benchmark::kMicrosecond);

// The whole engine frame with a camera drawing the rain, over the table that draws nothing (the
// renderer's sorting, batching and vertex writing included), or on llvmpipe with each frame finished.
enum class Driver { kNone, kLlvmpipe };

void EmitterFrame(benchmark::State& state, Driver driver) {
  engine::Random::InitState(1);
  render::Graphics graphics(driver == Driver::kNone ? render::NoDriverGl() : bench::HeadlessGpu().GetGl(),
                            kWidth, kHeight);
  auto engine = std::make_unique<engine::Engine>();
  graphics.Install(*engine);
  AddCamera();
  auto& rain = AddRain();
  for (int i = 0; i < 120; ++i) engine->Step(1.0 / 60);
  auto& renderer = graphics.Renderer();
  double live = 0;
  for (auto _ : state) {
    engine->Step(1.0 / 60);
    if (driver == Driver::kLlvmpipe) bench::SyncGpu(renderer.GetGl(), renderer.ScreenFramebuffer());
    live += double(rain.ParticleCount());
  }
  Report(state, live / double(state.iterations()));
  state.counters["draws_per_frame"] = renderer.LastFrame().draws;
  state.counters["quads_per_frame"] = renderer.LastFrame().quads;
  engine.reset();  // before the graphics its systems draw with
}
BENCHMARK_CAPTURE(EmitterFrame, no_driver, Driver::kNone)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EmitterFrame, llvmpipe_finished, Driver::kLlvmpipe)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: a plain loop over 2 000 particles doing the same work (age, drop the ended, emit the
// frame's due with three random numbers each, move, colour over life, four corners from the centre
// and the quad's sides through the object's matrix) into a vector of GPU vertices, with none of the
// engine around it.
void PlainLoop(benchmark::State& state) {
  struct Particle {
    float x, y, vx, vy, age;
  };
  std::mt19937 random(1);
  std::uniform_real_distribution<float> half(-0.5f, 0.5f);
  std::vector<Particle> particles;
  std::vector<GpuVertex> vertices;
  const auto world = engine::Matrix4x4::TRS({0, 6, 0}, engine::Quaternion::Identity(), {1, 1, 1});
  const float dt = 1.0f / 60, interval = kLifetime / kParticles;
  float sinceEmission = 0;
  double live = 0;
  auto frame = [&] {
    size_t kept = 0;
    for (Particle p : particles) {
      p.age += dt;
      if (!(p.age < kLifetime)) continue;
      p.x += p.vx * dt, p.y += p.vy * dt;
      particles[kept++] = p;
    }
    particles.resize(kept);
    sinceEmission += dt;
    while (sinceEmission >= interval && particles.size() < size_t(kParticles)) {
      sinceEmission -= interval;
      const float x = half(random) * 7, y = half(random) * 0;
      const float turn = half(random) * kSpread * std::numbers::pi_v<float> / 180;
      const float ux = 0.2f / std::hypot(0.2f, 1.0f), uy = -1 / std::hypot(0.2f, 1.0f);
      const float vx = (ux * std::cos(turn) - uy * std::sin(turn)) * kSpeed;
      const float vy = (ux * std::sin(turn) + uy * std::cos(turn)) * kSpeed;
      particles.push_back({x + vx * sinceEmission, y + vy * sinceEmission, vx, vy, sinceEmission});
    }
    if (particles.size() >= size_t(kParticles)) sinceEmission = std::fmod(sinceEmission, interval);
    vertices.clear();
    // The quad's half sides through the matrix, as the object may be turned or scaled.
    const Vector3 origin = world.MultiplyPointAffine({});
    const Vector3 right = world.MultiplyPointAffine({kSize / 2, 0, 0}) - origin;
    const Vector3 up = world.MultiplyPointAffine({0, kSize / 2, 0}) - origin;
    for (const Particle& p : particles) {
      const float k = std::clamp(p.age / kLifetime, 0.0f, 1.0f);
      const Color c{kStart.r + (kEnd.r - kStart.r) * k, kStart.g + (kEnd.g - kStart.g) * k,
                    kStart.b + (kEnd.b - kStart.b) * k, kStart.a + (kEnd.a - kStart.a) * k};
      const uint8_t r = Channel(c.r), g = Channel(c.g), b = Channel(c.b), a = Channel(c.a);
      const Vector3 centre = world.MultiplyPointAffine({p.x, p.y, 0});
      vertices.push_back(ToGpu(centre - right - up, {0, 1}, r, g, b, a));
      vertices.push_back(ToGpu(centre + right - up, {1, 1}, r, g, b, a));
      vertices.push_back(ToGpu(centre + right + up, {1, 0}, r, g, b, a));
      vertices.push_back(ToGpu(centre - right + up, {0, 0}, r, g, b, a));
    }
  };
  for (int i = 0; i < 120; ++i) frame();
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(vertices.data());
    live += double(particles.size());
  }
  Report(state, live / double(state.iterations()));
}
BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
