#pragma once
// One SpiderMonkey context per process serves every script environment of the main thread: it is
// created with the first environment and destroyed after the last one has gone. Each environment is a
// global of its own (its own compartment), so environments never see each other's objects, and a new
// environment can be built while the previous one is still unwinding from a call into its own script.
// The context's job queue, rejection tracker, root tracer and weak-pointer sweep dispatch to the
// environment that owns the promise, job or global in question.
//
// Stopping a script: the watchdog (script_watchdog.h), a quit signal or running out of memory make
// the interrupt callback end the running outermost entry with an uncatchable termination. Until that
// entry returns to the host, every native frame passes the termination on (ReportCaughtException),
// timers and promise jobs wait, and a failure taken off the context reads as the stop's reason with
// the stack where the script was stopped. The reason and the stack are logged when the entry ends.
#include <js/Promise.h>
#include <jsapi.h>

#include <memory>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/jsrt/compiled_cache.h"
#include "platform/jsrt/environment.h"
#include "platform/jsrt/script_failure_internal.h"
#include "platform/jsrt/script_watchdog.h"

namespace keelson::js::detail {

class EnvironmentState;

class Runtime final : public JS::JobQueue {
 public:
  // The runtime of this process, created when none is alive (its engine code through `cache`, which
  // may be null). Throws off the thread that created it.
  static std::shared_ptr<Runtime> Acquire(CompiledCache* cache);
  ~Runtime() override;

  JSContext* Context() const { return cx_; }
  bool EngineCodeFromCache() const { return engineCodeFromCache_; }
  bool OnItsThread() const { return std::this_thread::get_id() == thread_; }
  // The JIT's Spectre mitigations are process-wide in SpiderMonkey: the latest environment's setting
  // holds for code compiled from then on.
  void SetSpectreMitigations(bool on);
  // Process-wide as well; the latest environment's limits hold.
  void SetLimits(const ScriptLimits& limits);
  size_t HeapLimitBytes() const { return heapLimitBytes_; }

  // Around every native entry into script, nested ones too. Leave says whether the script engine ran
  // out of memory during the outermost entry it ends.
  void EnterScript();
  bool LeaveScript();
  // The running outermost entry is being stopped; and why, with the script's stack (null otherwise).
  bool Stopping() const;
  const ScriptFailure* StopFailure() const;
  // While a debugger holds the game at a breakpoint the watchdog does not count.
  static void HoldWatchdog(bool held);

  // The environments of the live runtime (none when there is no runtime).
  static std::vector<EnvironmentState*> Environments();

  void Attach(EnvironmentState* env) { environments_.insert(env); }
  void Detach(EnvironmentState* env) { environments_.erase(env); }

  // JS::JobQueue
  JSObject* getIncumbentGlobal(JSContext* cx) override;
  bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                         JS::HandleObject allocationSite, JS::HandleObject incumbentGlobal) override;
  void runJobs(JSContext* cx) override;
  bool empty() const override;

  // Jobs put aside while a debugger interrupts the debuggee.
  using SavedJobs = SavedJobQueue;

 private:
  explicit Runtime(CompiledCache* cache);
  ::js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;
  static void TraceRoots(JSTracer* trc, void* data);
  static void SweepWeakPointers(JSTracer* trc, void* data);
  static void TrackRejection(JSContext* cx, bool mutedErrors, JS::HandleObject promise,
                             JS::PromiseRejectionHandlingState state, void* data);
  // Collections appear in traces.
  static void TraceCollection(JSContext* cx, JSGCStatus status, JS::GCReason reason, void* data);
  double collectionStart_ = 0;
  static bool Interrupted(JSContext* cx);
  static void OutOfMemory(JSContext* cx, void* data);

  struct Stop {
    uint64_t entry = 0;  // the outermost entry stopped; 0: none
    ScriptFailure failure;
  };
  std::unique_ptr<ScriptWatchdog> watchdog_;
  int scriptDepth_ = 0;
  Stop stop_;
  bool outOfMemory_ = false;
  size_t heapLimitBytes_ = 0;

  JSContext* cx_ = nullptr;
  bool engineCodeFromCache_ = false;
  std::thread::id thread_;
  std::unordered_set<EnvironmentState*> environments_;
};

// The live runtime's Stopping and StopFailure; false and null without a runtime.
bool ScriptStopping();
const ScriptFailure* ScriptStopFailure();

}  // namespace keelson::js::detail
