// The script debugger's costs: a script's work with a client attached and no breakpoint beside the
// same work with no debugger, and one breakpoint hit with its resume as a client sees it (the stopped
// event, then continue and its response, over loopback).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "../tests/platform/jsrt/dap_client.h"
#include "../tests/support/free_port.h"
#include "platform/jsrt/environment.h"

namespace {

namespace kjs = keelson::js;

// The benchmarks evaluate calls into the one module text that this loader returns for any name.
// Where a debugger port is given, a DapClient on a second thread sends its setup requests while
// the benchmark's thread ticks the environment, and timing starts only once the configured flag is
// set. In the breakpoint case that second thread then answers each stop with a continue, while the
// benchmark's thread is inside Evaluate.
class Modules final : public kjs::Loader {
 public:
  bool FileExists(const std::string&) override { return true; }
  std::string ReadFile(const std::string&, std::string& debugPath) override {
    // Must stay equal to the source path that Configure sends, since the breakpoints are set by
    // that path.
    debugPath = "work.js";
    return "function step(x) {\n"                         // 1
           "  return (x * 31 + 7) % 1000003;\n"           // 2
           "}\n"                                          // 3
           "exports.run = (n) => {\n"                     // 4
           "  let x = 1;\n"                               // 5
           "  for (let i = 0; i < n; i++) x = step(x);\n"  // 6
           "  return x;\n"                                // 7
           "};\n"                                         // 8
           "exports.mark = () => 1;\n";                   // 9
  }
};

std::unique_ptr<kjs::Environment> MakeEnvironment(int port) {
  kjs::EnvironmentOptions options;
  options.loader = std::make_shared<Modules>();
  options.debugger.port = port;
  auto env = std::make_unique<kjs::Environment>(std::move(options));
  // Loads the module before a client can set breakpoints and keeps it on the global object, so the
  // timed scripts neither load it nor stop while it loads.
  env->Evaluate("globalThis.work = require('work');", "setup");
  return env;
}

// Ticks until `done`.
void TickUntil(kjs::Environment& env, const std::atomic<bool>& done) {
  while (!done) {
    env.Tick();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The order is the protocol's: breakpoints are sent before configurationDone, so they are in place
// when the flag lets timing begin.
void Configure(kjs::testing::DapClient& c, nlohmann::json breakpoints) {
  c.Call("initialize");
  c.Call("attach");
  c.Call("setBreakpoints", {{"source", {{"path", "work.js"}}}, {"breakpoints", breakpoints}});
  c.Call("configurationDone");
}

void RunWork(benchmark::State& state, kjs::Environment& env) {
  for (auto _ : state) env.Evaluate("work.run(100000)", "bench");
  // One iteration makes 100 000 step calls, so 1 ms an iteration shows as 10 ns.
  state.counters["per_call"] = benchmark::Counter(
      100000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScriptWorkWithoutDebugger(benchmark::State& state) {
  auto env = MakeEnvironment(0);
  RunWork(state, *env);
}
BENCHMARK(BM_ScriptWorkWithoutDebugger)->Unit(benchmark::kMicrosecond);

void BM_ScriptWorkWithAClientAttachedAndNoBreakpoint(benchmark::State& state) {
  const int port = keelson::testing::FreeLoopbackPort();
  auto env = MakeEnvironment(port);
  std::atomic<bool> configured{false};
  // Declared outside the thread so that the connection outlives it and the client is still
  // attached during RunWork.
  std::unique_ptr<kjs::testing::DapClient> client;
  std::thread attach([&] {
    client = std::make_unique<kjs::testing::DapClient>(port);
    Configure(*client, nlohmann::json::array());
    configured = true;
  });
  TickUntil(*env, configured);
  attach.join();
  RunWork(state, *env);
}
BENCHMARK(BM_ScriptWorkWithAClientAttachedAndNoBreakpoint)->Unit(benchmark::kMicrosecond);

void BM_BreakpointHitAndResume(benchmark::State& state) {
  const int port = keelson::testing::FreeLoopbackPort();
  auto env = MakeEnvironment(port);
  std::atomic<bool> configured{false}, stop{false};
  std::thread client([&] {
    kjs::testing::DapClient c(port);
    Configure(c, nlohmann::json::array({{{"line", 9}}}));
    configured = true;
    while (!stop) {
      try {
        // A wait that ends by exception, as when the connection closes, is the normal way out of
        // this loop.
        c.Event("stopped");
      } catch (const std::exception&) {
        break;
      }
      c.Call("continue", {{"threadId", 1}});
    }
  });
  TickUntil(*env, configured);
  // One iteration is one stop: Evaluate returns only after the client's continue.
  for (auto _ : state) env->Evaluate("work.mark()", "bench");
  // Setting the flag doesn't wake a client already waiting for an event, so the environment is
  // destroyed before the join.
  stop = true;
  env.reset();  // the client's last wait ends with the connection
  client.join();
}
// Real time, because the benchmark's thread spends much of a stop waiting and its CPU time would
// leave that out.
BENCHMARK(BM_BreakpointHitAndResume)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
