#include <js/BuildId.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/MemoryCallbacks.h>
#include <js/Stack.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/engine/engine_log.h"
#include "platform/engine/profiler.h"
#include "platform/jsrt/compiled_cache.h"
#include "platform/jsrt/engine_code.h"
#include "platform/jsrt/runtime_internal.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

// Script recursion stops with "too much recursion" well before the main thread's stack is used up.
constexpr size_t kNativeStackQuota = 4 * 1024 * 1024;

std::weak_ptr<Runtime>& CurrentRuntime() {
  static std::weak_ptr<Runtime> runtime;
  return runtime;
}

bool& RuntimeAlive() {
  static bool alive = false;
  return alive;
}

void InitializeEngineOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!JS_Init()) throw std::runtime_error("the script engine failed to initialize");
    // Encoded stencils carry this id; one made by another build is refused when decoded.
    JS::SetProcessBuildIdOp([](JS::BuildIdCharVector* buildId) {
      const std::string_view id = EngineBuildId();
      return buildId->append(id.data(), id.size());
    });
    std::atexit([] {
      if (!RuntimeAlive()) JS_ShutDown();
    });
  });
}

// The engine's heap counter is 32 bits wide.
constexpr uint64_t kMaxHeapBytes = 0xffffffff;
constexpr uint64_t kMinHeapBytes = uint64_t{32} << 20;

uint64_t AddressSpaceInUse() {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return uint64_t{pages} * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// What the machine and the process's limits leave this process: when the engine's heap grows into
// the last of it, the engine's collector fails where it cannot recover and the process crashes. Half
// of it leaves room for everything outside the script heap.
uint64_t DefaultHeapBytes() {
  uint64_t room =
      static_cast<uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const uint64_t used = AddressSpaceInUse();
    room = std::min<uint64_t>(room, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
  }
  if (::getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    room = std::min<uint64_t>(room, limit.rlim_cur);
  return std::clamp(room / 2, kMinHeapBytes, kMaxHeapBytes);
}

std::string Seconds(std::chrono::milliseconds time) {
  std::string text = std::to_string(time.count() / 1000);
  if (const auto rest = time.count() % 1000) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(rest));
    text += fraction;
    while (text.back() == '0') text.pop_back();
  }
  return text + " s";
}

EnvironmentState* EnvironmentOf(JSObject* object) {
  if (!object) return nullptr;
  return EnvironmentState::FromGlobal(JS::GetNonCCWObjectGlobal(object));
}

// Promise jobs put aside while a debugger interrupts the debuggee (the engine asks for this; the
// host opens no debugger today). An environment disposed meanwhile gets nothing back.
class SavedEnvironmentJobs final : public Runtime::SavedJobs {
 public:
  SavedEnvironmentJobs(JSContext* cx, const std::vector<EnvironmentState*>& environments) {
    for (EnvironmentState* env : environments) {
      auto& saved = saved_.emplace_back(env->weak_from_this(), Jobs());
      while (env->HasJobs())
        saved.second.push_back(std::make_unique<JS::PersistentRootedObject>(cx, env->TakeJob()));
    }
  }
  ~SavedEnvironmentJobs() override {
    for (auto& [weak, jobs] : saved_) {
      auto env = weak.lock();
      if (!env || env->Disposed()) continue;
      for (auto& job : jobs) env->EnqueueJob(*job);
    }
  }

 private:
  using Jobs = std::vector<std::unique_ptr<JS::PersistentRootedObject>>;
  std::vector<std::pair<std::weak_ptr<EnvironmentState>, Jobs>> saved_;
};

}  // namespace

std::shared_ptr<Runtime> Runtime::Acquire(CompiledCache* cache) {
  if (auto runtime = CurrentRuntime().lock()) {
    if (runtime->thread_ != std::this_thread::get_id())
      throw std::logic_error("script environments belong to the main thread");
    return runtime;
  }
  InitializeEngineOnce();
  std::shared_ptr<Runtime> runtime(new Runtime(cache));
  CurrentRuntime() = runtime;
  return runtime;
}

std::vector<EnvironmentState*> Runtime::Environments() {
  auto runtime = CurrentRuntime().lock();
  if (!runtime) return {};
  return std::vector<EnvironmentState*>(runtime->environments_.begin(), runtime->environments_.end());
}

Runtime::Runtime(CompiledCache* cache) : thread_(std::this_thread::get_id()) {
  cx_ = JS_NewContext(JS::DefaultHeapMaxBytes);
  if (!cx_) throw std::runtime_error("the script engine could not create its context");
  // The default cap, 32 MiB of script heap for the whole process, is less than a game holds (and
  // than a few restarts leave for the collector); the machine's memory is the limit instead.
  SetLimits({});
  JS_SetNativeStackQuota(cx_, kNativeStackQuota);
  if (!InitEngineCode(cx_, cache, engineCodeFromCache_)) {
    JS_DestroyContext(cx_);
    throw std::runtime_error("the script engine could not initialize its built-in code");
  }
  JS::SetJobQueue(cx_, this);
  JS::SetPromiseRejectionTrackerCallback(cx_, &Runtime::TrackRejection, this);
  JS_AddExtraGCRootsTracer(cx_, &Runtime::TraceRoots, this);
  JS_AddWeakPointerZonesCallback(cx_, &Runtime::SweepWeakPointers, this);
  JS_SetGCCallback(cx_, &Runtime::TraceCollection, this);
  JS_AddInterruptCallback(cx_, &Runtime::Interrupted);
  JS::SetOutOfMemoryCallback(cx_, &Runtime::OutOfMemory, this);
  watchdog_ = std::make_unique<ScriptWatchdog>(cx_);
  RuntimeAlive() = true;
}

Runtime::~Runtime() {
  watchdog_.reset();  // its thread asks this context for interrupts
  JS_RemoveWeakPointerZonesCallback(cx_, &Runtime::SweepWeakPointers);
  JS_RemoveExtraGCRootsTracer(cx_, &Runtime::TraceRoots, this);
  JS_DestroyContext(cx_);
  RuntimeAlive() = false;
}

void Runtime::SetSpectreMitigations(bool on) {
  const uint32_t value = on ? 1 : 0;
  for (JSJitCompilerOption option :
       {JSJITCOMPILER_SPECTRE_INDEX_MASKING, JSJITCOMPILER_SPECTRE_OBJECT_MITIGATIONS,
        JSJITCOMPILER_SPECTRE_STRING_MITIGATIONS, JSJITCOMPILER_SPECTRE_VALUE_MASKING,
        JSJITCOMPILER_SPECTRE_JIT_TO_CXX_CALLS})
    JS_SetGlobalJitCompilerOption(cx_, option, value);
}

void Runtime::SetLimits(const ScriptLimits& limits) {
  if (watchdog_) watchdog_->SetLimit(limits.timeLimit);
  // The default cap, 32 MiB of script heap for the whole process, is less than a game holds (and
  // than a few restarts leave for the collector).
  heapLimitBytes_ =
      limits.heapBytes ? std::clamp(limits.heapBytes, kMinHeapBytes, kMaxHeapBytes) : DefaultHeapBytes();
  JS_SetGCParameter(cx_, JSGC_MAX_BYTES, static_cast<uint32_t>(heapLimitBytes_));
}

void Runtime::EnterScript() {
  if (scriptDepth_++ == 0) watchdog_->Enter();
}

bool Runtime::LeaveScript() {
  if (--scriptDepth_ > 0) return false;
  const uint64_t entry = watchdog_->RunningEntry();
  watchdog_->Leave();
  if (stop_.entry == entry && entry) {
    const ScriptFailure& failure = stop_.failure;
    engine::EngineLog::Error("script watchdog: " + failure.message +
                             (failure.stack.empty() ? "" : " at:\n" + failure.stack));
  } else if (outOfMemory_) {
    engine::EngineLog::Error(
        "script watchdog: the script engine ran out of memory (the script heap's limit is " +
        std::to_string(heapLimitBytes_ >> 20) + " MiB)");
  }
  if (stop_.entry) stop_ = {};
  return std::exchange(outOfMemory_, false);
}

bool Runtime::Stopping() const { return stop_.entry && stop_.entry == watchdog_->RunningEntry(); }

const ScriptFailure* Runtime::StopFailure() const { return Stopping() ? &stop_.failure : nullptr; }

void Runtime::HoldWatchdog(bool held) {
  auto runtime = CurrentRuntime().lock();
  if (!runtime) return;
  if (held) {
    runtime->watchdog_->Hold();
  } else {
    runtime->watchdog_->LetGo();
  }
}

// Main thread, at a point where the engine may run the collector. Returning false ends the running
// script without an exception: no catch in the script runs.
bool Runtime::Interrupted(JSContext* cx) {
  auto runtime = CurrentRuntime().lock();
  if (!runtime) return true;
  const ScriptWatchdog& watchdog = *runtime->watchdog_;
  const uint64_t entry = watchdog.RunningEntry();
  if (!entry) return true;
  if (runtime->stop_.entry == entry) return false;
  std::string why;
  if (runtime->outOfMemory_) {
    why = "the script engine ran out of memory (the script heap's limit is " +
          std::to_string(runtime->heapLimitBytes_ >> 20) + " MiB): the script was stopped";
  } else if (watchdog.Signalled(entry)) {
    why = "the host is quitting: the script was stopped";
  } else if (watchdog.Overdue(entry) && !watchdog.Held()) {
    why = "the script ran for more than " + Seconds(watchdog.Limit()) + " and was stopped";
  } else {
    return true;
  }
  runtime->stop_ = {entry, {std::move(why), CurrentStackText(cx)}};
  return false;
}

// At the site that failed, before the engine unwinds: only a mark, the stop happens at the next
// interrupt check.
void Runtime::OutOfMemory(JSContext* cx, void* data) {
  static_cast<Runtime*>(data)->outOfMemory_ = true;
  JS_RequestInterruptCallback(cx);
}

bool ScriptStopping() {
  auto runtime = CurrentRuntime().lock();
  return runtime && runtime->Stopping();
}

const ScriptFailure* ScriptStopFailure() {
  auto runtime = CurrentRuntime().lock();
  return runtime ? runtime->StopFailure() : nullptr;
}

JSObject* Runtime::getIncumbentGlobal(JSContext* cx) { return JS::CurrentGlobalOrNull(cx); }

bool Runtime::enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                                JS::HandleObject incumbentGlobal) {
  EnvironmentState* env = EnvironmentState::FromGlobal(JS::CurrentGlobalOrNull(cx));
  if (!env && incumbentGlobal) env = EnvironmentOf(incumbentGlobal);
  // A job of a disposed environment has nobody left to run for.
  if (env && !env->Disposed()) env->EnqueueJob(job);
  return true;
}

void Runtime::runJobs(JSContext*) {
  std::vector<EnvironmentState*> environments(environments_.begin(), environments_.end());
  for (EnvironmentState* env : environments) {
    if (env->Disposed()) continue;
    EnvironmentState::Entry entry(*env);
    env->RunJobs();
  }
}

bool Runtime::empty() const {
  for (EnvironmentState* env : environments_)
    if (env->HasJobs()) return false;
  return true;
}

::js::UniquePtr<JS::JobQueue::SavedJobQueue> Runtime::saveJobQueue(JSContext* cx) {
  auto saved = ::js::MakeUnique<SavedEnvironmentJobs>(
      cx, std::vector<EnvironmentState*>(environments_.begin(), environments_.end()));
  if (!saved) JS_ReportOutOfMemory(cx);
  return saved;
}

void Runtime::TraceRoots(JSTracer* trc, void* data) {
  for (EnvironmentState* env : static_cast<Runtime*>(data)->environments_) env->Trace(trc);
}

void Runtime::SweepWeakPointers(JSTracer* trc, void* data) {
  for (EnvironmentState* env : static_cast<Runtime*>(data)->environments_) env->SweepWeak(trc);
}

void Runtime::TraceCollection(JSContext*, JSGCStatus status, JS::GCReason reason, void* data) {
  auto* runtime = static_cast<Runtime*>(data);
  if (status == JSGC_BEGIN) {
    runtime->collectionStart_ = engine::Profiler::Now();
    return;
  }
  if (engine::Profiler::Enabled())
    engine::Profiler::Complete("gc", std::string("garbage collection (") + JS::ExplainGCReason(reason) + ")",
                               runtime->collectionStart_, engine::Profiler::Now());
  // What a collection frees lies mostly inside the C heap, where it stays resident: over hours the
  // process grows by the gaps. Whole free pages go back once per collection (about 0.5 ms).
  if (reason != JS::GCReason::DESTROY_RUNTIME) malloc_trim(0);
}

void Runtime::TrackRejection(JSContext*, bool, JS::HandleObject promise,
                             JS::PromiseRejectionHandlingState state, void*) {
  EnvironmentState* env = EnvironmentOf(promise);
  if (env && !env->Disposed())
    env->TrackRejection(promise, state == JS::PromiseRejectionHandlingState::Unhandled);
}

}  // namespace keelson::js::detail

namespace keelson::js {

void InterruptRunningScript() { detail::ScriptWatchdog::Signal(); }

}  // namespace keelson::js
