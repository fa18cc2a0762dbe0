#pragma once
// The state behind one Environment: its global, module cache, timers, promise jobs, class bindings
// and the native objects its scripts hold. Natives reach it through a reserved slot of the global.
// It is shared-owned: every native entry into script (evaluate, tick, a callback) holds a reference,
// so that disposing the environment from inside its own script frees nothing those frames still use.
#include <jsapi.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/jsrt/binding_description.h"
#include "platform/jsrt/binding_host.h"
#include "platform/jsrt/environment.h"
#include "platform/jsrt/runtime_internal.h"
#include "platform/jsrt/type_registry.h"

namespace keelson::js::detail {

class ScriptObjectRef;

// A class's script objects in one environment, built the first time the class is used there.
struct ClassBinding {
  const TypeDescription* description = nullptr;
  const ClassBinding* base = nullptr;
  JS::Heap<JSObject*> prototype;
  JS::Heap<JSObject*> constructor;
};

struct Timer {
  double due = 0;
  double interval = 0;
  bool repeat = false;
  uint64_t order = 0;  // creation order breaks ties between timers due at the same time
  JS::Heap<JSObject*> function;
  std::vector<JS::Heap<JS::Value>> args;
};

class EnvironmentState : public std::enable_shared_from_this<EnvironmentState> {
 public:
  explicit EnvironmentState(EnvironmentOptions options);
  ~EnvironmentState();
  EnvironmentState(const EnvironmentState&) = delete;
  EnvironmentState& operator=(const EnvironmentState&) = delete;

  // Builds the global; separate from the constructor because natives need shared_from_this.
  void Initialize();

  // The environment whose global the context is in; throws when it has been disposed.
  static EnvironmentState& Current(JSContext* cx);
  static EnvironmentState* FromGlobal(JSObject* global);

  JSContext* Context() const { return cx_; }
  JSObject* Global() const { return global_; }
  bool Disposed() const { return disposed_; }
  TypeRegistry& Types() { return types_; }
  const EnvironmentOptions& Options() const { return options_; }
  double Now() const { return clock_(); }

  void Tick();
  void Evaluate(std::string_view source, std::string_view chunkName);
  void CheckModule(std::string_view source, std::string_view file);
  void Dispose();

  // Entry from native code into this environment's script: keeps the state alive and enters the
  // global's realm. Throws when the environment is disposed.
  class Entry {
   public:
    explicit Entry(EnvironmentState& env);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    std::shared_ptr<EnvironmentState> keep_;
    JSAutoRealm realm_;
  };

  // Promise jobs and rejections of this environment (the runtime routes them here). The job queue
  // runs to empty (within the job budget) after every macrotask: when the outermost native entry into script ends (an
  // evaluation, a callback, a routine step) and after each timer callback.
  void EnqueueJob(JSObject* job);
  bool HasJobs() const { return !jobs_.empty(); }
  JSObject* TakeJob();
  void RunJobs();
  void TrackRejection(JSObject* promise, bool unhandled);

  // Modules.
  bool Require(JSContext* cx, const std::string& fromPath, const std::string& name,
               JS::MutableHandleValue out);
  const ModuleCounts& Modules() const { return moduleCounts_; }

  // Timers.
  uint32_t AddTimer(JS::HandleObject function, double delayMs, bool repeat, const JS::CallArgs& args,
                    unsigned firstExtraArg);
  void ClearTimer(uint32_t id) { timers_.erase(id); }

  // Classes and host objects.
  const ClassBinding& Binding(const TypeInfo& type);
  JSObject* NativeRoot() const { return nativeRoot_; }
  JSObject* FindWrapper(const IdentityKey& key);
  void RememberWrapper(const IdentityKey& key, JSObject* wrapper);
  void Link(Holder* holder);
  void Unlink(Holder* holder);
  // Called by a finalizer: the native object is released at the next safe point, outside the GC.
  void DeferRelease(Holder* holder);
  void ReleaseDeferred();
  size_t HolderCount() const;

  // The script side of routine steps under a chain (script_routine_walk.cpp): the walk function and
  // the array its native settling hands the next routine on in. Null once disposed.
  JSObject* RoutineWalk() const { return routineWalk_; }
  JSObject* RoutineHandOn() const { return routineHandOn_; }

  // Native tables of this environment (js::SideTable), one per key; dropped at Dispose.
  std::shared_ptr<void>& SideTable(const void* key) { return sideTables_[key]; }

  // Native references to script objects.
  void Link(ScriptObjectRef* ref);
  void Unlink(ScriptObjectRef* ref);

  // GC hooks, called by the runtime.
  void Trace(JSTracer* trc);
  void SweepWeak(JSTracer* trc);

 private:
  void InstallGlobals();
  void BuildNativeRoot();
  void RunDueTimers();
  void RunJobsAtOutermostEntry();
  void ReportUnhandledRejections();
  ClassBinding& BuildBinding(const TypeInfo& type);

  EnvironmentOptions options_;
  std::function<double()> clock_;
  std::shared_ptr<Runtime> runtime_;
  JSContext* cx_ = nullptr;
  TypeRegistry types_;
  bool disposed_ = false;
  bool attached_ = false;
  int entries_ = 0;  // native entries into this environment's script now on the stack
  bool jobBudgetReported_ = false;  // the log says it once per environment

  JS::Heap<JSObject*> global_;
  JS::Heap<JSObject*> nativeRoot_;
  JS::Heap<JSObject*> routineWalk_;
  JS::Heap<JSObject*> routineHandOn_;
  std::unordered_map<std::string, JS::Heap<JSObject*>> modules_;
  ModuleCounts moduleCounts_;
  std::map<uint32_t, Timer> timers_;
  uint32_t lastTimerId_ = 0;
  uint64_t timerOrder_ = 0;
  std::deque<JS::Heap<JSObject*>> jobs_;
  std::vector<JS::Heap<JSObject*>> unhandledRejections_;
  std::unordered_map<const TypeInfo*, std::unique_ptr<ClassBinding>> bindings_;
  std::unordered_map<IdentityKey, JS::Heap<JSObject*>, IdentityKeyHash> wrappers_;  // weak
  Holder* holders_ = nullptr;  // every live holder, to release them all at dispose
  std::vector<Holder*> deferred_;
  ScriptObjectRef* refs_ = nullptr;  // every live reference, linked through the references themselves
  std::unique_ptr<debugger::ScriptDebugger> debugger_;  // while a port is set
  std::unordered_map<const void*, std::shared_ptr<void>> sideTables_;
};

}  // namespace keelson::js::detail
