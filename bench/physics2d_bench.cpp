// One fixed step at 60 Hz of 1 000 dynamic circles piling up in a static box, each ball hearing its
// contacts: through the engine's physics system (bodies synced from their components and transforms,
// the world stepped, transforms and velocities written back, contacts dispatched to a listener on
// every ball) and through a plain Box2D world that steps the same bodies and counts its contacts in
// its listener. Each iteration times steps 90 to 150 of a fresh pile (the first 1.5 s, falling, are
// not timed), so both sides measure the same stretch of the same simulation.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics2d/physics2d.h"

namespace {

using namespace keelson;

constexpr int kBalls = 1000;
constexpr int kColumns = 25;
constexpr float kRadius = 0.25f;
constexpr float kStep = 1.0f / 60;
constexpr int kUntimedSteps = 90;
constexpr int kTimedSteps = 60;

// Where ball i starts: a grid above the floor, every other row shifted so that they tumble.
b2Vec2 BallStart(int i) {
  const int row = i / kColumns, column = i % kColumns;
  return {-7.0f + column * 0.6f + (row % 2) * 0.2f, 1.0f + row * 0.6f};
}

// The box: a floor and two walls, as centre and half extents.
struct Wall {
  b2Vec2 center, half;
};
const Wall kWalls[] = {{{0, -0.5f}, {9, 0.5f}}, {{-9.5f, 10}, {0.5f, 12}}, {{9.5f, 10}, {0.5f, 12}}};

class ContactCounter final : public engine::Component, public physics2d::ContactListener2D {
 public:
  int64_t heard = 0;
  void OnContact2D(const physics2d::Contact2D&) override { ++heard; }
};

void BM_EngineStep(benchmark::State& state) {
  int64_t contacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto engine = std::make_unique<engine::Engine>();
      auto& physics = physics2d::Physics2D::AddTo(*engine);
      for (const Wall& w : kWalls) {
        auto& wall = engine::SceneObject::Create("wall");
        wall.GetTransform().SetPosition({w.center.x, w.center.y, 0});
        wall.AddComponent<physics2d::BoxCollider2D>().size = {2 * w.half.x, 2 * w.half.y};
      }
      std::vector<ContactCounter*> counters;
      for (int i = 0; i < kBalls; ++i) {
        auto& ball = engine::SceneObject::Create("ball");
        const b2Vec2 at = BallStart(i);
        ball.GetTransform().SetPosition({at.x, at.y, 0});
        ball.AddComponent<physics2d::Rigidbody2D>();
        ball.AddComponent<physics2d::CircleCollider2D>().radius = kRadius;
        counters.push_back(&ball.AddComponent<ContactCounter>());
      }
      engine::PhaseStep step{engine::Phase::FixedStep, 0, kStep, kStep};
      for (int i = 0; i < kUntimedSteps; ++i) physics.Run(step);
      state.ResumeTiming();
      for (int i = 0; i < kTimedSteps; ++i) physics.Run(step);
      state.PauseTiming();
      for (const ContactCounter* c : counters) contacts += c->heard;
    }
    state.ResumeTiming();
  }
  state.counters["per_step"] = benchmark::Counter(
      kTimedSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["contacts_heard"] = benchmark::Counter(double(contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMillisecond);

// Counts begins and ends for each of the two fixtures, as the engine's dispatch hears each side.
class CountingListener final : public b2ContactListener {
 public:
  int64_t heard = 0;
  void BeginContact(b2Contact*) override { heard += 2; }
  void EndContact(b2Contact*) override { heard += 2; }
};

void BM_PlainBox2DStep(benchmark::State& state) {
  int64_t contacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      b2World world({0, -9.81f});
      CountingListener listener;
      world.SetContactListener(&listener);
      for (const Wall& w : kWalls) {
        b2BodyDef def;
        def.position = w.center;
        b2PolygonShape box;
        box.SetAsBox(w.half.x, w.half.y);
        world.CreateBody(&def)->CreateFixture(&box, 1);
      }
      for (int i = 0; i < kBalls; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = BallStart(i);
        b2CircleShape circle;
        circle.m_radius = kRadius;
        world.CreateBody(&def)->CreateFixture(&circle, 1);
      }
      for (int i = 0; i < kUntimedSteps; ++i) world.Step(kStep, 8, 3);
      state.ResumeTiming();
      for (int i = 0; i < kTimedSteps; ++i) world.Step(kStep, 8, 3);
      state.PauseTiming();
      contacts += listener.heard;
      world.SetContactListener(nullptr);
    }
    state.ResumeTiming();
  }
  state.counters["per_step"] = benchmark::Counter(
      kTimedSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["contacts_heard"] = benchmark::Counter(double(contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlainBox2DStep)->Unit(benchmark::kMillisecond);

}  // namespace
