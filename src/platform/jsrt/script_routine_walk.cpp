// A chain's script routines resumed in one call into script per step of the chain. A small script
// function walks the nest: it calls next() on the top routine and goes on with the next one the
// chain hands it, so that pops and pushes of script routines cost no call from native code into
// script. The chain itself stays native and settles every step: the walk calls back into native code
// after a step that finishes a routine or yields an object (a child, a break, an engine wait), and
// returns any other value (a wait) for native code to settle once the call is over. Promise jobs run
// when that call ends, as after any call into script, not between the generators it resumed.
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include <exception>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "platform/engine/profiler.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/script_failure_internal.h"
#include "platform/jsrt/script_routine_internal.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

// The walk's frames are left out of the stacks of routine failures.
constexpr std::string_view kWalkFile = "keelson:routine-walk";

// The first argument of settle: how the step ended.
constexpr int kNotAStep = 0;
constexpr int kFinished = 1;
constexpr int kYielded = 2;

// Called with the original Reflect.apply, a frozen empty array and the native settle function;
// answers the walk and the array through which settle hands on the next iterator and its next().
constexpr std::string_view kWalkSource = R"((function (apply, noArguments, settle) {
  'use strict';
  const handOn = [undefined, undefined];
  function walk(iterator, next) {
    for (;;) {
      const step = apply(next, iterator, noArguments);
      let goesOn;
      if (step === null || (typeof step !== 'object' && typeof step !== 'function')) {
        goesOn = settle(0, step);
      } else if (step.done) {
        goesOn = settle(1);
      } else {
        const value = step.value;
        if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return value;
        goesOn = settle(2, value);
      }
      if (!goesOn) return handOn;
      iterator = handOn[0];
      next = handOn[1];
    }
  }
  return [walk, handOn];
}))";

// One resumption of a chain through the walk.
struct Walk {
  engine::RoutineChain& chain;
  EnvironmentState& env;
  JS::HandleObject handOn;
  // The one stepping, when it is not the first (the chain's caller holds that): a reset of the chain
  // may drop it.
  std::shared_ptr<engine::Routine> routine;
  ScriptRoutine* script;
  bool goesOn = false;
  std::exception_ptr failure;  // thrown while settling, rethrown once the walk has returned
};

Walk* innermostWalk = nullptr;  // walks nest when a routine starts another chain's first step

// Settles the step just taken; true when the walk goes on with the routine now on top (the walk
// then holds it), which must be a script routine of this environment.
bool SettleAndGoOn(Walk& walk, bool moved) {
  walk.goesOn = walk.chain.Settle(moved);
  if (!walk.goesOn) return false;
  const std::shared_ptr<engine::Routine>& top = walk.chain.Top();
  if (typeid(*top) != typeid(ScriptRoutine)) return false;
  auto* script = static_cast<ScriptRoutine*>(top.get());
  if (script->Environment() != &walk.env) return false;
  walk.routine = top;
  walk.script = script;
  return true;
}

bool Settle(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  bool goesOn = false;
  if (!innermostWalk) {  // only a debugger's evaluation in the walk's frame calls it outside a walk
    args.rval().setBoolean(goesOn);
    return true;
  }
  Walk& walk = *innermostWalk;
  try {
    const int kind = args.get(0).toInt32();
    if (kind == kNotAStep) walk.script->ThrowNotAStep(cx, args.get(1));
    const bool moved = kind == kYielded ? walk.script->TakeYield(cx, args.get(1)) : walk.script->TakeEnd();
    goesOn = SettleAndGoOn(walk, moved);
    if (goesOn) {
      JS::RootedValue iterator(cx, JS::ObjectValue(*walk.script->Iterator()));
      JS::RootedValue next(cx, JS::ObjectValue(*walk.script->Next()));
      if (!JS_SetElement(cx, walk.handOn, 0, iterator) || !JS_SetElement(cx, walk.handOn, 1, next))
        ThrowRoutineFailure(cx);
    }
  } catch (...) {
    walk.failure = std::current_exception();
    JS_ClearPendingException(cx);
    goesOn = false;
  }
  args.rval().setBoolean(goesOn);
  return true;
}

std::string WithoutWalkFrames(const std::string& stack) {
  std::string kept;
  size_t begin = 0;
  while (begin < stack.size()) {
    size_t end = stack.find('\n', begin);
    if (end == std::string::npos) end = stack.size();
    const std::string_view line(stack.data() + begin, end - begin);
    const size_t at = line.find('@');
    if (at == std::string_view::npos || line.substr(at + 1, kWalkFile.size()) != kWalkFile) {
      if (!kept.empty()) kept += '\n';
      kept += line;
    }
    begin = end + 1;
  }
  return kept;
}

}  // namespace

void ThrowRoutineFailure(JSContext* cx) {
  ScriptFailure failure = TakePendingFailure(cx);
  throw ScriptRoutineError(failure.message, WithoutWalkFrames(failure.stack));
}

void DefineRoutineWalk(JSContext* cx, JS::MutableHandleObject walk, JS::MutableHandleObject handOn) {
  const std::string file(kWalkFile);
  JS::CompileOptions options(cx);
  options.setFileAndLine(file.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  JS::RootedValue factory(cx);
  if (!text.init(cx, kWalkSource.data(), kWalkSource.size(), JS::SourceOwnership::Borrowed) ||
      !JS::Evaluate(cx, options, text, &factory))
    throw PendingException();

  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  JS::RootedValue reflect(cx), apply(cx);
  if (!JS_GetProperty(cx, global, "Reflect", &reflect) || !reflect.isObject()) throw PendingException();
  JS::RootedObject reflectObject(cx, &reflect.toObject());
  if (!JS_GetProperty(cx, reflectObject, "apply", &apply)) throw PendingException();
  JS::RootedObject noArguments(cx, JS::NewArrayObject(cx, 0));
  if (!noArguments || !JS_FreezeObject(cx, noArguments)) throw PendingException();
  JSFunction* settle = JS_NewFunction(cx, &Settle, 2, 0, "settle");
  if (!settle) throw PendingException();

  JS::RootedValueArray<3> args(cx);
  args[0].set(apply);
  args[1].setObject(*noArguments);
  args[2].setObject(*JS_GetFunctionObject(settle));
  JS::RootedValue made(cx);
  if (!JS::Call(cx, JS::UndefinedHandleValue, factory, args, &made)) throw PendingException();
  JS::RootedObject pair(cx, &made.toObject());
  JS::RootedValue element(cx);
  if (!JS_GetElement(cx, pair, 0, &element)) throw PendingException();
  walk.set(&element.toObject());
  if (!JS_GetElement(cx, pair, 1, &element)) throw PendingException();
  handOn.set(&element.toObject());
}

bool ScriptRoutine::ResumeInChain(engine::RoutineChain& chain) {
  ScriptCall call(next_);  // enters the environment; throws when it is gone
  JSContext* cx = call.Context();
  EnvironmentState& env = *EnvironmentState::FromGlobal(JS::CurrentGlobalOrNull(cx));
  JS::RootedObject handOn(cx, env.RoutineHandOn());
  Walk walk{chain, env, handOn, nullptr, this, false, nullptr};
  struct Nest {
    Walk* outer;
    ~Nest() { innermostWalk = outer; }
  } nest{std::exchange(innermostWalk, &walk)};

  JS::RootedValue function(cx, JS::ObjectValue(*env.RoutineWalk()));
  JS::RootedValueArray<2> args(cx);
  JS::RootedValue result(cx);
  for (;;) {
    args[0].setObject(*walk.script->Iterator());
    args[1].setObject(*walk.script->Next());
    bool called;
    {
      engine::ProfileSpan span("script", [&] { return "routine: " + walk.script->TypeName(); });
      called = JS::Call(cx, JS::UndefinedHandleValue, function, args, &result);
    }
    if (walk.failure) std::rethrow_exception(walk.failure);
    if (!called) ThrowRoutineFailure(cx);
    if (result.isObject() && &result.toObject() == handOn) return walk.goesOn;
    if (!SettleAndGoOn(walk, walk.script->TakeYield(cx, result))) return walk.goesOn;
  }
}

}  // namespace keelson::js::detail
