#pragma once
// A script environment: one JavaScript global with CommonJS modules, console, timers and promises,
// and the host's native types under `native`. Main thread only.
//
// Tick order: timers that are due run first (earliest first, creation order between equals), then
// promise jobs until the queue is empty; promise rejections still unhandled after that are logged.
// Timers set while the tick runs wait for the next tick, so a zero-delay interval runs once a tick.
// Uncaught errors of timers and jobs go to the engine log with the script stack; Evaluate throws.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

struct EnvironmentOptions {
  std::shared_ptr<Loader> loader;
  // The port a script debugger would listen on; 0 keeps it closed.
  int debuggerPort = 0;
  bool spectreMitigations = SpectreMitigationsRequested();
  // Adds the script-visible types. Runs once, while the environment is created, before any script.
  std::function<void(TypeRegistry&)> registerTypes;
  // Milliseconds of a monotonic clock for the timers; the steady clock when empty.
  std::function<double()> clock;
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
  // Ends the environment: timers, jobs and modules are dropped, every native object the script held
  // is released and every callback made from a script function fails from then on. Safe to call
  // again, and from inside a call made by this environment's own script.
  void Dispose();
  bool IsDisposed() const;

  const TypeRegistry& Types() const;
  detail::EnvironmentState& State() { return *state_; }

 private:
  std::shared_ptr<detail::EnvironmentState> state_;
};

}  // namespace keelson::js
