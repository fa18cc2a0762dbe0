// Per-frame cost of script generators under controllers: 10 000 controllers, each running a 3-deep
// nest of generators, forever. Side by side in the same environment: a plain script loop driving
// the same shape of generators itself (a stack per item, next() on the top, children pushed, yields
// of null ending the item's frame), the floor the adapter builds on. Two shapes: the innermost
// generator waits a frame forever (one generator resumed per step), or the nest is built afresh
// every frame (five resumed per step: two finish, two yield a child, the new innermost waits).
// Figures are per item per frame.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "core/global_scene_behavior.h"
#include "platform/engine/engine.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/environment.h"
#include "routines/bindings.h"

namespace {

namespace kjs = keelson::js;

constexpr int kItems = 10000;

class NoModules final : public kjs::Loader {
 public:
  bool FileExists(const std::string&) override { return false; }
  std::string ReadFile(const std::string&, std::string&) override { return {}; }
};

// What the script hands over: the host for its controllers, and its own per-frame loop.
struct BenchHost {
  static keelson::engine::Component* Inst() { return Keelson::GlobalSceneBehavior::Inst(); }
  static void SetFrame(std::function<void()> frame) { Frame() = std::move(frame); }
  static std::function<void()>& Frame() {
    static std::function<void()> frame;
    return frame;
  }
};

void RegisterTypes(kjs::TypeRegistry& registry) {
  Keelson::RegisterRoutinesTypes(registry);
  kjs::AddType<keelson::engine::Component>(registry, "Engine.Component",
                                           [](kjs::ClassBuilder<keelson::engine::Component>&) {});
  kjs::AddType<BenchHost>(registry, "Bench.Host", [](kjs::ClassBuilder<BenchHost>& c) {
    c.property<&BenchHost::Inst>("Inst").method<&BenchHost::SetFrame>("SetFrame");
  });
}

constexpr const char* kWaiting = R"(
  function* inner() { for (;;) yield null; }
  function* middle() { yield inner(); }
  function* outer() { yield middle(); }
)";

constexpr const char* kFreshEveryFrame = R"(
  function* inner() { yield null; }
  function* middle() { yield inner(); }
  function* outer() { for (;;) yield middle(); }
)";

class ScriptBench {
 public:
  ScriptBench(const char* generators, const char* setup) {
    kjs::EnvironmentOptions options;
    options.loader = std::make_shared<NoModules>();
    options.registerTypes = &RegisterTypes;
    env_ = std::make_unique<kjs::Environment>(std::move(options));
    env_->Evaluate(std::string(generators) + "const N = " + std::to_string(kItems) + ";\n" + setup, "bench");
    engine_.Step(0);
  }
  ~ScriptBench() { BenchHost::Frame() = nullptr; }

  keelson::engine::Engine& Engine() { return engine_; }
  kjs::Environment& Environment() { return *env_; }

 private:
  std::unique_ptr<kjs::Environment> env_;  // made once the engine runs, gone after it
  keelson::engine::Engine engine_;
};

void PerItem(benchmark::State& state, const char* name) {
  // Seconds per item per frame (printed with an SI prefix: 4.3n is 4.3 ns).
  state.counters[name] =
      benchmark::Counter(static_cast<double>(kItems),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScriptGeneratorsUnderControllers(benchmark::State& state, const char* generators) {
  ScriptBench bench(generators, R"(
    const K = native.Keelson, host = native.Bench.Host.Inst;
    var controllers = [];
    for (let i = 0; i < N; i++)
      controllers.push(K.CoroutineControllerExtensions.StartCoroutineController(host, outer()));
  )");
  for (auto _ : state) bench.Engine().Step(1.0 / 60);
  bench.Environment().Evaluate(
      "if (!controllers.every((c) => c.IsRunning())) throw new Error('a controller stopped');", "check");
  PerItem(state, "per_controller");
}
BENCHMARK_CAPTURE(BM_ScriptGeneratorsUnderControllers, waiting, kWaiting)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScriptGeneratorsUnderControllers, fresh_every_frame, kFreshEveryFrame)
    ->Unit(benchmark::kMicrosecond);

void BM_ScriptLoopCallingNext(benchmark::State& state, const char* generators) {
  ScriptBench bench(generators, R"(
    const stacks = [];
    for (let i = 0; i < N; i++) stacks.push([outer()]);
    function isIterator(v) { return v !== null && typeof v === 'object' && typeof v.next === 'function'; }
    native.Bench.Host.SetFrame(() => {
      for (const stack of stacks) {
        while (stack.length > 0) {
          const step = stack[stack.length - 1].next();
          if (step.done) { stack.pop(); continue; }
          if (isIterator(step.value)) { stack.push(step.value); continue; }
          break;
        }
      }
    });
  )");
  auto& frame = BenchHost::Frame();
  frame();  // the first frame pushes the children, as a controller's start does
  for (auto _ : state) frame();
  PerItem(state, "per_item");
}
BENCHMARK_CAPTURE(BM_ScriptLoopCallingNext, waiting, kWaiting)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScriptLoopCallingNext, fresh_every_frame, kFreshEveryFrame)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
