// 1 000 boats, each a hull and two sails, turned every frame from script: through BoatController
// (SetAngle and SetSailAngle per boat), and by a plain script loop that holds the same transforms and
// writes their local Euler angles itself (one vector each for hulls and sails, changed in place),
// the floor the component's calls stand on. Both are the script's per-frame function called from
// native, as the host's frame calls the script; the angle changes every frame. Figures are per boat
// per frame.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/engine_bindings.h"
#include "platform/jsrt/environment.h"
#include "world/bindings.h"

namespace {

namespace kjs = keelson::js;

constexpr int kBoats = 1000;

class NoModules final : public kjs::Loader {
 public:
  bool FileExists(const std::string&) override { return false; }
  std::string ReadFile(const std::string&, std::string&) override { return {}; }
};

// The script's per-frame function, handed to native.
struct BenchHost {
  static void SetFrame(std::function<void(double)> frame) { Frame() = std::move(frame); }
  static std::function<void(double)>& Frame() {
    static std::function<void(double)> frame;
    return frame;
  }
};

void RegisterTypes(kjs::TypeRegistry& registry) {
  kjs::RegisterEngineTypes(registry);
  keelson::world::RegisterWorldTypes(registry);
  kjs::AddType<BenchHost>(registry, "Bench.Host", [](kjs::ClassBuilder<BenchHost>& c) {
    c.method<&BenchHost::SetFrame>("SetFrame", {{"frame", kjs::Params{"angle"}}});
  });
}

// Every boat: a hull (its first child) and two sails, listed on its BoatController.
constexpr const char* kBoatsScene = R"(
  const { SceneObject, Vector3 } = native.Engine;
  function child(parent, name) {
    const object = SceneObject.Create(name);
    object.SetParent(parent);
    return object;
  }
  const boats = [];
  for (let i = 0; i < N; i++) {
    const boat = SceneObject.Create('Boat ' + i);
    const hull = child(boat, 'Hull');
    const sails = [child(boat, 'Main sail'), child(boat, 'Jib')];
    const controller = native.BoatController.AddTo(boat);
    controller.transSail = sails.map((s) => s.transform);
    boats.push({ controller, hull: hull.transform, sails: sails.map((s) => s.transform) });
  }
  function same(a, b) {
    const d = (a - b) * Math.PI / 180;
    return Math.abs(Math.sin(d)) < 1e-4 && Math.cos(d) > 0;
  }
  function check(angle) {
    const last = boats[N - 1], hull = last.hull.localEulerAngles, sail = last.sails[1].localEulerAngles;
    if (!same(hull.z, -angle) || !same(sail.y, 180) || !same(sail.z, 90 - angle))
      throw new Error('at ' + angle + ' the hull is at ' + hull.z + ', the sail at ' + sail.y + ', ' + sail.z);
  }
)";

class BoatsBench {
 public:
  explicit BoatsBench(const char* frame) {
    kjs::EnvironmentOptions options;
    options.loader = std::make_shared<NoModules>();
    options.registerTypes = &RegisterTypes;
    env_ = std::make_unique<kjs::Environment>(std::move(options));
    env_->Evaluate("const N = " + std::to_string(kBoats) + ";\n" + kBoatsScene + frame, "bench");
  }
  ~BoatsBench() { BenchHost::Frame() = nullptr; }
  kjs::Environment& Environment() { return *env_; }

 private:
  std::unique_ptr<kjs::Environment> env_;  // made once the engine runs, gone after it
  keelson::engine::Engine engine_;
};

void Run(benchmark::State& state, const char* frame) {
  BoatsBench bench(frame);
  auto& call = BenchHost::Frame();
  double angle = 0;
  for (auto _ : state) {
    call(angle);
    angle = angle >= 359 ? 0 : angle + 1;
  }
  // The work was done, and both ways did the same: the last frame's rotations, read back.
  bench.Environment().Evaluate("check(" + std::to_string(angle == 0 ? 359 : angle - 1) + ");", "check");
  // Seconds per boat per frame (printed with an SI prefix: 4.3n is 4.3 ns).
  state.counters["per_boat"] = benchmark::Counter(
      static_cast<double>(kBoats), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BoatControllerFromScript(benchmark::State& state) {
  Run(state, R"(
    native.Bench.Host.SetFrame((angle) => {
      for (const boat of boats) {
        boat.controller.SetAngle(angle);
        boat.controller.SetSailAngle(angle);
      }
    });
  )");
}
BENCHMARK(BM_BoatControllerFromScript)->Unit(benchmark::kMicrosecond);

void BM_PlainScriptLoopWritingTransforms(benchmark::State& state) {
  Run(state, R"(
    // One vector each for hulls and sails, changed in place: no allocation per boat.
    const hullAngles = new Vector3(0, 0, 0), sailAngles = new Vector3(0, 180, 90);
    native.Bench.Host.SetFrame((angle) => {
      hullAngles.z = -angle;
      sailAngles.z = 90 - angle;
      for (const boat of boats) {
        boat.hull.localEulerAngles = hullAngles;
        for (const t of boat.sails) t.localEulerAngles = sailAngles;
      }
    });
  )");
}
BENCHMARK(BM_PlainScriptLoopWritingTransforms)->Unit(benchmark::kMicrosecond);

}  // namespace
