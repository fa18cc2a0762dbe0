// Per-frame cost of controllers: each runs a 3-deep nested routine whose innermost routine waits a
// frame, forever. Side by side: the same number of plain engine routines waiting a frame, the floor
// a controller builds on. Figures are per item per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "routines/coroutine_controller.h"

namespace {

using namespace keelson::engine;
using Keelson::CoroutineController;
using Keelson::CoroutineControllerExtensions;

constexpr int kItems = 10000;

struct Host : Component {};

// Yields its child once, then waits a frame forever; without a child it only waits.
class Nested final : public Routine {
 public:
  explicit Nested(std::shared_ptr<Routine> child) : child_(std::move(child)) {}
  bool MoveNext() override {
    current_ = std::exchange(child_, nullptr);
    return true;
  }
  YieldValue Current() const override { return current_; }
  std::string TypeName() const override { return "Nested"; }

 private:
  std::shared_ptr<Routine> child_;
  YieldValue current_;
};

std::shared_ptr<Routine> ThreeDeep() {
  return std::make_shared<Nested>(std::make_shared<Nested>(std::make_shared<Nested>(nullptr)));
}

void PerItem(benchmark::State& state, const char* name) {
  // Seconds per item per frame (printed with an SI prefix: 4.3n is 4.3 ns).
  state.counters[name] =
      benchmark::Counter(static_cast<double>(kItems),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ControllersWithThreeDeepRoutines(benchmark::State& state) {
  Engine engine;
  auto& host = SceneObject::Create("host").AddComponent<Host>();
  std::vector<std::shared_ptr<CoroutineController>> controllers;
  controllers.reserve(kItems);
  for (int i = 0; i < kItems; ++i)
    controllers.push_back(CoroutineControllerExtensions::StartCoroutineController(host, ThreeDeep()));
  engine.Step(0);
  for (auto _ : state) engine.Step(1.0 / 60);
  if (!controllers.back()->IsRunning()) state.SkipWithError("the controllers stopped");
  PerItem(state, "per_controller");
}
BENCHMARK(BM_ControllersWithThreeDeepRoutines)->Unit(benchmark::kMicrosecond);

void BM_PlainRoutinesWaitingAFrame(benchmark::State& state) {
  Engine engine;
  auto& host = SceneObject::Create("host").AddComponent<Host>();
  for (int i = 0; i < kItems; ++i) host.StartRoutine(std::make_shared<Nested>(nullptr));
  engine.Step(0);
  for (auto _ : state) engine.Step(1.0 / 60);
  PerItem(state, "per_routine");
}
BENCHMARK(BM_PlainRoutinesWaitingAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
