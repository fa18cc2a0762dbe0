// Per-frame cost of the engine's own loops: components with an empty per-frame callback, and routines
// that wait one frame each. Figures are per item per frame.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/profiler.h"
#include "platform/engine/routine.h"

namespace {

using namespace keelson::engine;

constexpr int kItems = 10000;

struct Empty : Component {
  void OnFrame(const FrameStep&) override {}
};

void BM_FrameWithEmptyComponents(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < kItems; ++i) SceneObject::Create("c").AddComponent<Empty>();
  engine.Step(0);  // starts them
  for (auto _ : state) engine.Step(1.0 / 60);
  // Seconds per item per frame (printed with an SI prefix: 4.3n is 4.3 ns).
  state.counters["per_component"] = benchmark::Counter(
      static_cast<double>(kItems), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithEmptyComponents)->Unit(benchmark::kMicrosecond);

// A routine that waits a frame, forever.
class FrameWaiter final : public Routine {
 public:
  bool MoveNext() override { return true; }
  YieldValue Current() const override { return nullptr; }
  std::string TypeName() const override { return "FrameWaiter"; }
};

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
  Engine engine;
  auto& host = SceneObject::Create("host").AddComponent<Empty>();
  for (int i = 0; i < kItems; ++i) host.StartRoutine(std::make_shared<FrameWaiter>());
  engine.Step(0);
  for (auto _ : state) engine.Step(1.0 / 60);
  // Seconds per item per frame (printed with an SI prefix: 4.3n is 4.3 ns).
  state.counters["per_routine"] = benchmark::Counter(
      static_cast<double>(kItems), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Unit(benchmark::kMicrosecond);

// A trace point while the profiler is off: what every phase, system and script call pays.
void BM_TracePointWhileProfilerIsOff(benchmark::State& state) {
  int frame = 0;
  for (auto _ : state) {
    ProfileSpan span("frame", [&] { return "frame " + std::to_string(frame); });
    benchmark::DoNotOptimize(++frame);
  }
}
BENCHMARK(BM_TracePointWhileProfilerIsOff);

// The frame's fixed cost with nothing in it, to subtract.
void BM_EmptyFrame(benchmark::State& state) {
  Engine engine;
  for (auto _ : state) engine.Step(1.0 / 60);
}
BENCHMARK(BM_EmptyFrame);

}  // namespace
