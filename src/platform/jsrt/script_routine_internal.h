#pragma once
// The routine adapting a script iterator (script_routine.cpp), and the walk that resumes a chain of
// them in one call into script (script_routine_walk.cpp).
#include <jsapi.h>

#include <string>

#include "platform/engine/routine.h"
#include "platform/jsrt/binding_callback.h"

namespace keelson::js::detail {

class EnvironmentState;

class ScriptRoutine final : public engine::Routine {
 public:
  ScriptRoutine(JSContext* cx, JS::HandleObject iterator, JS::HandleObject next, std::string name)
      : iterator_(cx, iterator), next_(cx, next), name_(std::move(name)) {}

  bool MoveNext() override;
  // Resumes the script routines of one environment on top of the chain in one call into script.
  bool ResumeInChain(engine::RoutineChain& chain) override;
  engine::YieldValue Current() const override { return current_; }
  std::string TypeName() const override { return name_; }

  // Null once the environment has been disposed.
  JSObject* Iterator() const { return iterator_.Get(); }
  JSObject* Next() const { return next_.Get(); }
  EnvironmentState* Environment() const { return iterator_.LinkedEnvironment(); }

  // What next() answered, taken as MoveNext takes it: false when the routine has finished.
  bool TakeStep(JSContext* cx, JS::HandleValue step);
  // The value of an unfinished step; true.
  bool TakeYield(JSContext* cx, JS::HandleValue value);
  // A finished step; false.
  bool TakeEnd();
  [[noreturn]] void ThrowNotAStep(JSContext* cx, JS::HandleValue step) const;

 private:
  ScriptObjectRef iterator_;
  ScriptObjectRef next_;
  std::string name_;
  engine::YieldValue current_;
};

// The pending script failure of a routine's step as a ScriptRoutineError.
[[noreturn]] void ThrowRoutineFailure(JSContext* cx);

// Compiles the walk in the context's environment (its global's realm entered).
void DefineRoutineWalk(JSContext* cx, JS::MutableHandleObject walk, JS::MutableHandleObject handOn);

}  // namespace keelson::js::detail
