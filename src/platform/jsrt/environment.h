#pragma once
// A script environment: one JavaScript global with CommonJS modules, console, timers and promises,
// and the host's native types under `native`. Main thread only.
//
// Promise jobs run until the queue is empty (or their budget, ScriptLimits::jobBudget, is spent) after
// every macrotask: an evaluation, a call from native code into script (callbacks, routine steps) and
// each timer callback. Tick order: timers that are due run (earliest first, creation order between
// equals), then promise rejections still unhandled are logged. Timers set while the tick runs wait
// for the next tick, so a zero-delay interval runs once a tick.
// Uncaught errors of timers and jobs go to the engine log with the script stack; Evaluate throws.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/jsrt/compiled_cache.h"
#include "platform/jsrt/debugger/script_debugger.h"
#include "platform/jsrt/loader.h"
#include "platform/jsrt/script_error.h"

namespace keelson::js {

class TypeRegistry;
namespace detail {
class EnvironmentState;
}

// Spectre mitigations cost 10-14 ns on every call from JIT code into native code. Every script the
// host runs comes from verified content, so they are off unless the deployer sets
// KEELSON_JS_SPECTRE_MITIGATIONS=1 in the process environment.
bool SpectreMitigationsRequested();

// The bytes in the script heap of the whole process (every environment), after a full collection
// when asked; 0 while no environment exists.
size_t ScriptHeapBytes(bool collectFirst);

// What a script may take of the host. The script engine is shared by every environment of the
// process: the latest environment's limits hold for all.
struct ScriptLimits {
  // A call from the host into script, with the promise jobs it leaves, that runs longer is stopped:
  // its stack goes to the log and the call fails as a script error; the host runs on and calls the
  // script again. Zero turns the watchdog off. Time held at a debugger's breakpoint does not count.
  std::chrono::milliseconds timeLimit{10'000};
  // Promise jobs run for at most this long at one checkpoint (about a frame at 60 per second); the
  // rest run at the next one, so that an endless chain of promises cannot hold the frame. Zero: no
  // budget.
  std::chrono::milliseconds jobBudget{16};
  // Bytes of the script heap; 0: half the memory the process may use, at most 4 GiB. A script that
  // needs more is stopped as out of memory (and EnvironmentOptions::onOutOfMemory is called) before
  // the machine's memory runs out under the engine.
  uint64_t heapBytes = 0;
};

// For a SIGINT or SIGTERM handler (async-signal-safe): the script running now, if any, is stopped
// as soon as the engine checks for interrupts, so that the host can quit.
void InterruptRunningScript();

struct EnvironmentOptions {
  std::shared_ptr<Loader> loader;
  // Keeps compiled modules between runs; without one every module is compiled from its source.
  std::shared_ptr<CompiledCache> compiledCache;
  // The script debugger (Debug Adapter Protocol); a port of 0 keeps it closed.
  debugger::DebuggerOptions debugger;
  bool spectreMitigations = SpectreMitigationsRequested();
  // Adds the script-visible types. Runs once, while the environment is created, before any script.
  std::function<void(TypeRegistry&)> registerTypes;
  // Told of every native failure that reaches a script as an error: the error's message and the
  // native frames (its `nativeStack`). The host logs them at debug level.
  std::function<void(std::string_view message, std::string_view nativeStack)> onNativeFailure;
  // Milliseconds of a monotonic clock for the timers; the steady clock when empty.
  std::function<double()> clock;
  ScriptLimits limits;
  // Called once the call from the host that ran out of script memory has returned.
  std::function<void()> onOutOfMemory;
};

class Environment {
 public:
  explicit Environment(EnvironmentOptions options);
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  void Tick();
  // Runs `source` as a script whose stack frames name `chunkName`. Throws ScriptError when it throws.
  void Evaluate(std::string_view source, std::string_view chunkName);
  // Compiles a module's source as require would, without running it. Throws ScriptError; a syntax
  // error's stack names `file` and the line.
  void CheckModule(std::string_view source, std::string_view file);
  // Ends the environment: timers, jobs and modules are dropped, every native object the script held
  // is released and every callback made from a script function fails from then on. Safe to call
  // again, and from inside a call made by this environment's own script.
  void Dispose();
  bool IsDisposed() const;

  const TypeRegistry& Types() const;
  // For leak hunts: the native objects the script holds now, and the bytes of the script heap (both
  // after the collection that CollectGarbage runs).
  size_t HeldNativeObjects() const;
  size_t HeapBytes() const;
  void CollectGarbage();
  const ModuleCounts& Modules() const;
  detail::EnvironmentState& State() { return *state_; }

 private:
  std::shared_ptr<detail::EnvironmentState> state_;
};

}  // namespace keelson::js
