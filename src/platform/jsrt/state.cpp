/*
 * Keeps one script global and drives the work that scripts leave behind: timers, promise jobs,
 * unhandled rejections and native objects waiting to be freed. Initialize comes first, as it gets
 * the runtime and context that the rest relies on. Code that runs script holds an Entry, and the
 * outermost one runs the promise jobs and frees deferred holders when it ends. Tick adds the
 * timers before the jobs and the rejection reports after them. The engine pointers kept here are
 * reported by Trace, apart from the weak wrappers, and dropped by Dispose.
 */
#include <js/CompilationAndEvaluation.h>
#include <js/GlobalObject.h>
#include <js/Promise.h>
#include <js/SourceText.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/engine/engine_log.h"
#include "platform/engine/profiler.h"
#include "platform/jsrt/binding_callback.h"
#include "platform/jsrt/globals_internal.h"
#include "platform/jsrt/module_compile.h"
#include "platform/jsrt/script_failure_internal.h"
#include "platform/jsrt/script_routine_internal.h"
#include "platform/jsrt/script_source.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

// FromGlobal knows an environment's global by the address of this class, and reads the state
// pointer from its reserved slot.
const JSClass kGlobalClass = {
    "KeelsonGlobal", JSCLASS_GLOBAL_FLAGS_WITH_SLOTS(kGlobalSlotCount), &JS::DefaultGlobalClassOps, nullptr, nullptr,
    nullptr};

// Steady time does not jump when the wall clock is set. It stands in for a missing clock option,
// and the job budget uses it even when there is one.
double SteadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// clock_ is chosen from options_, since the parameter has been moved from by then.
EnvironmentState::EnvironmentState(EnvironmentOptions options)
    : options_(std::move(options)), clock_(options_.clock ? options_.clock : &SteadyMilliseconds) {}

EnvironmentState::~EnvironmentState() { Dispose(); }

// A throw before Attach leaves attached_ false, and Dispose then has no engine state to undo.
// After Attach, the destructor's Dispose clears what was built so far and detaches.
void EnvironmentState::Initialize() {
  if (!options_.loader) throw std::invalid_argument("a script environment needs a loader");
  if (options_.registerTypes) options_.registerTypes(types_);

  runtime_ = Runtime::Acquire(options_.compiledCache.get());
  moduleCounts_.engineCodeFromCache = runtime_->EngineCodeFromCache();
  cx_ = runtime_->Context();
  runtime_->SetSpectreMitigations(options_.spectreMitigations);
  runtime_->SetLimits(options_.limits);

  JS::RealmOptions realmOptions;
  JS::RootedObject global(
      cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, realmOptions));
  if (!global) {
    JS_ClearPendingException(cx_);
    throw std::runtime_error("the script engine could not create a global");
  }
  global_ = global;
  runtime_->Attach(this);
  attached_ = true;

  JSAutoRealm realm(cx_, global);
  // Set before the built-ins are defined: until the slot is filled, FromGlobal answers null for
  // this global.
  JS::SetReservedSlot(global, kStateSlot, JS::PrivateValue(this));
  // The chain stops at the first step that fails, so the pending exception read below belongs to
  // that step.
  if (!JS::InitRealmStandardClasses(cx_) || !DefineConsole(cx_, global) || !DefineTimers(cx_, global) ||
      !DefineWebGlobals(cx_, global)) {
    ScriptFailure failure = TakePendingFailure(cx_);
    throw std::runtime_error("the script environment could not be set up: " + failure.message);
  }
  JS::RootedObject require(cx_, NewRequireFunction(cx_, ""));
  // Read-only and permanent, so a script can neither replace nor delete require.
  if (!require || !JS_DefineProperty(cx_, global, "require", require, JSPROP_READONLY | JSPROP_PERMANENT)) {
    ScriptFailure failure = TakePendingFailure(cx_);
    throw std::runtime_error("the script environment could not be set up: " + failure.message);
  }
  try {
    BuildNativeRoot();
    // Before any script of the game runs, so that the walk holds the original built-ins.
    JS::RootedObject walk(cx_), handOn(cx_);
    DefineRoutineWalk(cx_, &walk, &handOn);
    routineWalk_ = walk;
    routineHandOn_ = handOn;
  } catch (const PendingException&) {
    ScriptFailure failure = TakePendingFailure(cx_);
    throw std::runtime_error("the script environment could not be set up: " + failure.message);
  }

  JS::RootedObject debuggee(cx_, global_);
  debugger_ = debugger::ScriptDebugger::Attach(cx_, debuggee, options_.debugger);
}

// The class is compared before the slot is read, because another kind of global may keep something
// else there or have no such slot. Null comes back for a null global, a foreign one, and one whose
// environment has been disposed.
EnvironmentState* EnvironmentState::FromGlobal(JSObject* global) {
  if (!global || JS::GetClass(global) != &kGlobalClass) return nullptr;
  return JS::GetMaybePtrFromReservedSlot<EnvironmentState>(global, kStateSlot);
}

// The flag is tested besides the pointer because Dispose sets it well before it empties the slot.
EnvironmentState& EnvironmentState::Current(JSContext* cx) {
  EnvironmentState* env = FromGlobal(JS::CurrentGlobalOrNull(cx));
  if (!env || env->disposed_)
    throw BindingError(ErrorKind::Error, "the script environment has been disposed", false);
  return *env;
}

namespace {
// Both checks come before the counting, so a refused entry leaves nothing to undo. The shared
// pointer keeps the environment alive until the Entry ends, even if the script drops the last
// other reference; the environment must therefore be owned by a shared_ptr.
std::shared_ptr<EnvironmentState> Enter(EnvironmentState& env, Runtime* runtime, int& entries) {
  if (env.Disposed()) throw std::logic_error("the script environment has been disposed");
  if (!runtime->OnItsThread()) throw std::logic_error("a script environment was used off the main thread");
  ++entries;
  runtime->EnterScript();
  return env.shared_from_this();
}
}  // namespace

EnvironmentState::Entry::Entry(EnvironmentState& env)
    : keep_(Enter(env, env.runtime_.get(), env.entries_)), realm_(env.cx_, env.global_) {}

// The order matters. Jobs run while this entry still counts, so they see entries_ at 1. Holders
// are freed once the count reaches 0, when no outer entry can still be using their objects. The
// memory handler comes last, with the entry already closed. An inner entry, leaving at a count of
// 2, runs no jobs and frees no holders.
EnvironmentState::Entry::~Entry() {
  keep_->RunJobsAtOutermostEntry();
  const bool outOfMemory = keep_->runtime_->LeaveScript();
  if (--keep_->entries_ == 0) keep_->ReleaseDeferred();
  if (outOfMemory && keep_->options_.onOutOfMemory) keep_->options_.onOutOfMemory();
}

void EnvironmentState::RunJobsAtOutermostEntry() {
  if (entries_ == 1 && !disposed_) RunJobs();
}

void EnvironmentState::Evaluate(std::string_view source, std::string_view chunkName) {
  engine::ProfileSpan span("script", [&] { return "evaluate " + std::string(chunkName); });
  Entry entry(*this);
  // A copy, because setFileAndLine takes a terminated string and a string_view need not end in a
  // zero.
  const std::string file(chunkName);
  JS::CompileOptions options(cx_);
  options.setFileAndLine(file.c_str(), 1);
  JS::SourceText<char16_t> text;
  JS::RootedValue result(cx_);
  if (!InitSourceText(cx_, source, file, text) || !JS::Evaluate(cx_, options, text, &result)) {
    NamePendingErrorFile(cx_, file);
    ThrowPendingAsScriptError(cx_);
  }
}

void EnvironmentState::CheckModule(std::string_view source, std::string_view file) {
  Entry entry(*this);
  if (!CheckModuleBody(cx_, std::string(file), source)) ThrowPendingAsScriptError(cx_);
}

// A timer or a job may dispose the environment, hence the checks between the steps; the Entry
// keeps the object itself alive. Rejections are reported after the jobs, so a promise that gains
// its handler in one of them has left the list by then.
void EnvironmentState::Tick() {
  if (debugger_) debugger_->Poll();
  Entry entry(*this);
  ReleaseDeferred();
  RunDueTimers();
  if (!disposed_) RunJobs();
  if (!disposed_) ReportUnhandledRejections();
}

void EnvironmentState::RunDueTimers() {
  const double now = clock_();
  const uint64_t horizon = timerOrder_;  // timers set from here on wait for the next tick
  // Holds ids, not pointers into timers_, because a callback may add or clear timers while the
  // list is being run.
  std::vector<std::pair<std::pair<double, uint64_t>, uint32_t>> due;
  for (const auto& [id, timer] : timers_)
    if (timer.due <= now && timer.order < horizon) due.push_back({{timer.due, timer.order}, id});
  // Sorts by due time, then by order of setting: timers (due 10, order 3), (due 10, order 1) and
  // (due 5, order 7) run as orders 7, 1, 3.
  std::sort(due.begin(), due.end());

  for (const auto& entry : due) {
    if (disposed_ || runtime_->Stopping()) return;  // a stopped tick leaves the rest due
    auto it = timers_.find(entry.second);
    // The order is compared too: if a callback ticks the environment again, a repeating timer run
    // there has a new order and is not run a second time here.
    if (it == timers_.end() || it->second.order != entry.first.second) continue;  // cleared meanwhile
    Timer& timer = it->second;
    // The function and its arguments are rooted on the stack because the entry that keeps them
    // traced is erased below, or may be cleared by the callback itself.
    JS::RootedObject function(cx_, timer.function);
    JS::RootedVector<JS::Value> args(cx_);
    for (const auto& arg : timer.args)
      if (!args.append(arg.get())) {
        LogPendingFailure(cx_, "Uncaught");
        return;
      }
    // Settled before the call, so that a callback can clear its own interval. The next run counts
    // from now, not from the missed time: an interval of 10 due at 100 but run at 135 is next due
    // at 145, and the runs between are dropped.
    if (timer.repeat) {
      timer.due = now + timer.interval;
      timer.order = timerOrder_++;
    } else {
      timers_.erase(it);
    }
    {
      engine::ProfileSpan span("script", [&] { return "timer: " + DescribeFunction(cx_, function); });
      JS::RootedValue result(cx_);
      if (!JS::Call(cx_, JS::UndefinedHandleValue, function, args, &result)) LogPendingFailure(cx_, "Uncaught");
    }
    // Promise jobs queued by one timer run before the next timer, provided that the tick is the
    // outermost entry.
    RunJobsAtOutermostEntry();
  }
}

uint32_t EnvironmentState::AddTimer(JS::HandleObject function, double delayMs, bool repeat,
                                    const JS::CallArgs& args, unsigned firstExtraArg) {
  // Written as a negation because NaN fails every comparison and so ends up as 0.
  if (!(delayMs > 0)) delayMs = 0;  // NaN and negatives too
  Timer& timer = timers_[++lastTimerId_];
  timer.due = clock_() + delayMs;
  timer.interval = delayMs;
  timer.repeat = repeat;
  timer.order = timerOrder_++;
  timer.function = function;
  // The extra arguments are kept for the callback: with firstExtraArg 2, a call (f, 10, a, b)
  // stores a and b.
  for (unsigned i = firstExtraArg; i < args.length(); ++i) timer.args.emplace_back(args[i]);
  return lastTimerId_;
}

void EnvironmentState::EnqueueJob(JSObject* job) { jobs_.emplace_back(job); }

// The queue must not be empty. Once popped, the job is no longer traced, so the caller has to root
// it before anything can collect.
JSObject* EnvironmentState::TakeJob() {
  JSObject* job = jobs_.front();
  jobs_.pop_front();
  return job;
}

void EnvironmentState::RunJobs() {
  if (jobs_.empty()) return;
  engine::ProfileSpan span("script", "promise jobs");
  // A budget of 0 means no time limit. The deadline is on the steady clock, as a clock given in
  // the options need not advance while jobs run.
  const double budget = static_cast<double>(options_.limits.jobBudget.count());
  const double deadline = SteadyMilliseconds() + budget;
  // Jobs queued by a running job join the same loop. With a budget, the first clock reading comes
  // at ran 63, after 63 jobs, so a short overrun can go unnoticed.
  for (uint64_t ran = 0; !jobs_.empty() && !disposed_ && !runtime_->Stopping(); ++ran) {
    // The clock is read every 64 jobs: a promise job is often far shorter than reading it.
    if (budget > 0 && ran % 64 == 63 && SteadyMilliseconds() > deadline) {
      // The flag keeps later overruns quiet, but each one still ends the loop, and the jobs left
      // stay queued in order.
      if (!jobBudgetReported_)
        engine::EngineLog::Warning("script: promise jobs ran for more than " +
                                   std::to_string(int64_t(budget)) + " ms at one checkpoint; " +
                                   std::to_string(jobs_.size()) +
                                   " left wait for the next (a promise chain that never ends?)");
      jobBudgetReported_ = true;
      break;
    }
    JS::RootedObject job(cx_, TakeJob());
    JS::RootedValue result(cx_);
    if (!JS::Call(cx_, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &result))
      LogPendingFailure(cx_, "Uncaught");
  }
}

// A promise is listed when it is rejected without a handler, and taken off if a handler arrives
// before the next report. One already reported is not found, and nothing happens.
void EnvironmentState::TrackRejection(JSObject* promise, bool unhandled) {
  if (unhandled) {
    unhandledRejections_.emplace_back(promise);
    return;
  }
  // Only addresses are compared, so the read barrier, which would mark each promise passed as in
  // use, is left out.
  auto it = std::find_if(unhandledRejections_.begin(), unhandledRejections_.end(),
                         [promise](const JS::Heap<JSObject*>& p) { return p.unbarrieredGet() == promise; });
  if (it != unhandledRejections_.end()) unhandledRejections_.erase(it);
}

void EnvironmentState::ReportUnhandledRejections() {
  std::vector<JS::Heap<JSObject*>> rejected;
  rejected.swap(unhandledRejections_);
  for (auto& heap : rejected) {
    JS::RootedObject promise(cx_, heap);
    JS::RootedValue reason(cx_, JS::GetPromiseResult(promise));
    JS::RootedObject site(cx_, JS::GetPromiseResolutionSite(promise));
    LogFailure("Unhandled promise rejection", DescribeFailure(cx_, reason, site));
  }
}

// New holders go in at the head, which takes constant time. The holder must not be in a list
// already, as its old links are overwritten.
void EnvironmentState::Link(Holder* holder) {
  holder->env = this;
  holder->prev = nullptr;
  holder->next = holders_;
  if (holders_) holders_->prev = holder;
  holders_ = holder;
}

void EnvironmentState::Unlink(Holder* holder) {
  if (holder->prev) holder->prev->next = holder->next;
  if (holder->next) holder->next->prev = holder->prev;
  // A holder at the head has no prev to patch, so the head itself moves on.
  if (holders_ == holder) holders_ = holder->next;
  holder->prev = holder->next = nullptr;
  holder->env = nullptr;
}

// References come and go with every script routine: a list through them costs no allocation.
void EnvironmentState::Link(ScriptObjectRef* ref) {
  ref->linkedTo_ = this;
  ref->prev_ = nullptr;
  ref->next_ = refs_;
  if (refs_) refs_->prev_ = ref;
  refs_ = ref;
}

void EnvironmentState::Unlink(ScriptObjectRef* ref) {
  if (ref->prev_) ref->prev_->next_ = ref->next_;
  if (ref->next_) ref->next_->prev_ = ref->prev_;
  if (refs_ == ref) refs_ = ref->next_;
  ref->prev_ = ref->next_ = nullptr;
  ref->linkedTo_ = nullptr;
}

// Takes the holder off the live list, so HolderCount and the loop in Dispose no longer see it. The
// delete waits for ReleaseDeferred, which runs when the outermost entry ends, in a tick and in
// Dispose.
void EnvironmentState::DeferRelease(Holder* holder) {
  Unlink(holder);
  deferred_.push_back(holder);
}

size_t EnvironmentState::HolderCount() const {
  size_t count = 0;
  for (const Holder* h = holders_; h; h = h->next) ++count;
  return count;
}

// A destructor may defer further holders. Swapping the list out first keeps the inner loop's
// iterators valid, and the outer loop then takes up the newcomers.
void EnvironmentState::ReleaseDeferred() {
  while (!deferred_.empty()) {
    std::vector<Holder*> batch;
    batch.swap(deferred_);
    for (Holder* holder : batch) delete holder;  // native destructors may run script-free code here
  }
}

// The flag is set first, so a destructor that leads back here returns at once. Engine pointers are
// cleared next, while the global is still attached, and native objects are destroyed last, when
// the lists they might touch are already empty.
void EnvironmentState::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (!attached_) return;
  debugger_.reset();

  timers_.clear();
  jobs_.clear();
  unhandledRejections_.clear();
  modules_.clear();
  wrappers_.clear();
  nativeRoot_ = nullptr;
  routineWalk_ = nullptr;
  routineHandOn_ = nullptr;
  for (auto& [type, binding] : bindings_) {
    binding->prototype = nullptr;
    binding->constructor = nullptr;
  }
  // Takes the head each time, because Unlink changes the list. The references outlive this with a
  // null object_.
  while (ScriptObjectRef* ref = refs_) {
    ref->object_ = nullptr;
    Unlink(ref);
  }
  // Side tables go after the references they hold read as disposed, and may hold native objects.
  auto sideTables = std::move(sideTables_);
  // A moved-from container may still hold elements, so it is emptied explicitly.
  sideTables_.clear();

  // Every native object the script held is let go; the destructors run once nothing here refers to them.
  std::vector<std::shared_ptr<void>> released;
  // The owners are moved out instead of being destroyed here, since a destructor could change the
  // list in the middle of the loop. The holders themselves are emptied and unlinked, not deleted.
  while (Holder* holder = holders_) {
    released.push_back(std::move(holder->owner));
    holder->object = nullptr;
    holder->engineObject = false;
    Unlink(holder);
  }
  ReleaseDeferred();

  // Has to come before global_ is cleared. Functions that still reach this global now get null
  // from FromGlobal instead of a dangling pointer.
  JS::SetReservedSlot(global_, kStateSlot, JS::UndefinedValue());
  global_ = nullptr;
  runtime_->Detach(this);
  attached_ = false;
  sideTables.clear();
  released.clear();
}

// The collector may free what is not reported here, and it updates these pointers when it moves
// objects. A new engine pointer in the state needs an edge here and a reset in Dispose. wrappers_
// is left out on purpose: an edge would keep each wrapper alive for as long as the environment.
void EnvironmentState::Trace(JSTracer* trc) {
  JS::TraceEdge(trc, &global_, "keelson global");
  JS::TraceEdge(trc, &nativeRoot_, "keelson native root");
  JS::TraceEdge(trc, &routineWalk_, "keelson routine walk");
  JS::TraceEdge(trc, &routineHandOn_, "keelson routine hand-on");
  for (auto& [path, module] : modules_) JS::TraceEdge(trc, &module, "keelson module");
  for (auto& [id, timer] : timers_) {
    JS::TraceEdge(trc, &timer.function, "keelson timer");
    for (auto& arg : timer.args) JS::TraceEdge(trc, &arg, "keelson timer argument");
  }
  for (auto& job : jobs_) JS::TraceEdge(trc, &job, "keelson promise job");
  for (auto& promise : unhandledRejections_) JS::TraceEdge(trc, &promise, "keelson rejected promise");
  for (auto& [type, binding] : bindings_) {
    JS::TraceEdge(trc, &binding->prototype, "keelson prototype");
    JS::TraceEdge(trc, &binding->constructor, "keelson constructor");
  }
  for (ScriptObjectRef* ref = refs_; ref; ref = ref->next_)
    JS::TraceEdge(trc, &ref->object_, "keelson native reference");
}

// The update call also corrects the pointer of a wrapper that has moved, and leaves it null if the
// wrapper died. Dropping the dead entry lets FindWrapper answer null, so no caller is handed a
// collected object.
void EnvironmentState::SweepWeak(JSTracer* trc) {
  for (auto it = wrappers_.begin(); it != wrappers_.end();) {
    if (JS_UpdateWeakPointerAfterGC(trc, &it->second)) {
      ++it;
    } else {
      it = wrappers_.erase(it);
    }
  }
}

JSObject* EnvironmentState::FindWrapper(const IdentityKey& key) {
  auto it = wrappers_.find(key);
  // get() applies the read barrier that a weakly held object needs when it is handed out during an
  // incremental collection.
  return it == wrappers_.end() ? nullptr : it->second.get();
}

// Replaces an earlier wrapper under the same key. The table does not keep the wrapper alive;
// something else must refer to it.
void EnvironmentState::RememberWrapper(const IdentityKey& key, JSObject* wrapper) {
  wrappers_[key] = wrapper;
}

}  // namespace keelson::js::detail
