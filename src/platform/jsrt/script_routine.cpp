// Script iterators adapted as engine routines, and yield values between script and the engine.
#include <js/Array.h>
#include <js/Object.h>
#include <jsfriendapi.h>

#include <cstring>
#include <stdexcept>

#include "platform/engine/profiler.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/globals_internal.h"
#include "platform/jsrt/script_failure_internal.h"
#include "platform/jsrt/script_routine_internal.h"

namespace keelson::js::detail {

namespace {

using engine::Routine;
using engine::Yieldable;
using engine::YieldKind;
using engine::YieldValue;

bool IsClass(JSObject* object, const char* name) {
  return std::strcmp(JS::GetClass(object)->name, name) == 0;
}

// The function's `name` as scripts read it ("" when it has none).
std::string FunctionName(JSContext* cx, JSObject* function) {
  JS::RootedObject object(cx, function);
  JS::RootedValue name(cx);
  if (!JS_GetProperty(cx, object, "name", &name)) throw PendingException();
  return name.isString() ? ToUtf8(cx, name.toString()) : std::string();
}

// Stack printouts name a generator by its generator function, and other iterators by their
// constructor. The engine has no call for a generator's function; it keeps it in the generator
// object's first reserved slot (the slot is read only when class and value say it is that).
std::string RoutineName(JSContext* cx, JS::HandleObject iterator) {
  if (IsClass(iterator, "Generator") && JSCLASS_RESERVED_SLOTS(JS::GetClass(iterator)) > 0) {
    JS::RootedValue callee(cx, JS::GetReservedSlot(iterator, 0));
    if (callee.isObject() && JS_ObjectIsFunction(&callee.toObject())) {
      std::string name = FunctionName(cx, &callee.toObject());
      return name.empty() ? "anonymous generator" : name;
    }
  }
  JS::RootedValue constructor(cx);
  if (!JS_GetProperty(cx, iterator, "constructor", &constructor)) throw PendingException();
  if (constructor.isObject() && JS_ObjectIsFunction(&constructor.toObject())) {
    std::string name = FunctionName(cx, &constructor.toObject());
    if (!name.empty()) return name;
  }
  return JS::GetClass(iterator)->name;
}

// What a script yielded that is neither a wait nor a routine: the engine waits a frame; scripts that
// read it back get the value itself. It is kept in a one-element array, since the environment keeps
// objects, not values, alive for native code.
class ScriptValueYield final : public engine::BuiltinWait {
 public:
  ScriptValueYield(JSContext* cx, JS::HandleObject box) : box_(cx, box) {}
  JSObject* Box() const { return box_.Get(); }

 private:
  ScriptObjectRef box_;
};

YieldValue BoxedValue(JSContext* cx, JS::HandleValue value) {
  JS::RootedValueArray<1> element(cx);
  element[0].set(value);
  JS::RootedObject box(cx, JS::NewArrayObject(cx, element));
  if (!box) throw PendingException();
  return std::make_shared<ScriptValueYield>(cx, box);
}

void BindYieldable(ClassBuilder<Yieldable>&) {}
void BindRoutine(ClassBuilder<Routine>& c) { c.base<Yieldable>(); }

}  // namespace

bool ScriptRoutine::MoveNext() {
  ScriptCall call(next_);  // enters the environment; throws when it is gone
  JSContext* cx = call.Context();
  JS::RootedValue self(cx, JS::ObjectValue(*iterator_.Get()));
  JS::RootedValue next(cx, JS::ObjectValue(*next_.Get()));
  JS::RootedValue result(cx);
  {
    engine::ProfileSpan span("script", [&] { return "routine: " + name_; });
    if (!JS::Call(cx, self, next, JS::HandleValueArray::empty(), &result)) ThrowRoutineFailure(cx);
  }
  return TakeStep(cx, result);
}

bool ScriptRoutine::TakeStep(JSContext* cx, JS::HandleValue result) {
  if (!result.isObject()) ThrowNotAStep(cx, result);
  JS::RootedObject step(cx, &result.toObject());
  JS::RootedValue done(cx);
  if (!JS_GetProperty(cx, step, "done", &done)) ThrowRoutineFailure(cx);
  if (JS::ToBoolean(done)) return TakeEnd();
  JS::RootedValue value(cx);
  if (!JS_GetProperty(cx, step, "value", &value)) ThrowRoutineFailure(cx);
  return TakeYield(cx, value);
}

bool ScriptRoutine::TakeYield(JSContext* cx, JS::HandleValue value) {
  try {
    current_ = YieldValueOf(cx, value);
  } catch (const PendingException&) {
    ThrowRoutineFailure(cx);
  }
  return true;
}

bool ScriptRoutine::TakeEnd() {
  current_ = nullptr;
  return false;
}

void ScriptRoutine::ThrowNotAStep(JSContext* cx, JS::HandleValue step) const {
  throw std::runtime_error("the routine " + name_ + " answered next() with " + DescribeValue(cx, step) +
                           ", not an object with done and value");
}

bool IsScriptIterator(JSContext* cx, JS::HandleValue value) {
  if (!value.isObject() || HolderOf(value) || JS::IsCallable(&value.toObject())) return false;
  JS::RootedObject object(cx, &value.toObject());
  JS::RootedValue next(cx);
  if (!JS_GetProperty(cx, object, "next", &next)) throw PendingException();
  return next.isObject() && JS::IsCallable(&next.toObject());
}

std::shared_ptr<Routine> AdaptScriptRoutine(JSContext* cx, JS::HandleValue value) {
  if (!IsScriptIterator(cx, value))
    ThrowWrongKind("a routine (a generator, an object with a next method, or a native routine)", value);
  JS::RootedObject iterator(cx, &value.toObject());
  if (IsClass(iterator, "AsyncGenerator"))
    throw BindingError(ErrorKind::TypeError,
                       "an async generator cannot run as a routine: its next() answers with a promise");
  JS::RootedValue next(cx);
  if (!JS_GetProperty(cx, iterator, "next", &next)) throw PendingException();
  JS::RootedObject nextFunction(cx, &next.toObject());
  return std::make_shared<ScriptRoutine>(cx, iterator, nextFunction, RoutineName(cx, iterator));
}

YieldValue YieldValueOf(JSContext* cx, JS::HandleValue value) {
  if (value.isNullOrUndefined()) return nullptr;
  if (Holder* holder = HolderOf(value)) {
    if (!IsAssignable(*holder, kTypeInfo<Yieldable>)) return BoxedValue(cx, value);
    Yieldable* yieldable = UnwrapOrNull<Yieldable>(value);
    return YieldValue(holder->owner, yieldable);
  }
  if (IsScriptIterator(cx, value)) return AdaptScriptRoutine(cx, value);
  return BoxedValue(cx, value);
}

void YieldValueToScript(JSContext* cx, const YieldValue& value, JS::MutableHandleValue out) {
  if (!value) {
    out.setNull();
    return;
  }
  // Script objects of this environment go back as themselves.
  if (const auto* script = dynamic_cast<const ScriptRoutine*>(value.get())) {
    if (JSObject* iterator = script->Iterator(); iterator && InCompartment(cx, iterator)) {
      out.setObject(*iterator);
      return;
    }
  } else if (const auto* boxed = dynamic_cast<const ScriptValueYield*>(value.get())) {
    if (JSObject* box = boxed->Box(); box && InCompartment(cx, box)) {
      JS::RootedObject array(cx, box);
      if (!JS_GetElement(cx, array, 0, out)) throw PendingException();
      return;
    }
  }
  if (value->Kind() == YieldKind::Routine || value->Kind() == YieldKind::CustomWait) {
    auto* routine = static_cast<Routine*>(value.get());
    Wrap(cx, MakeRef(routine, value), out);
    return;
  }
  Wrap(cx, MakeRef(value.get(), value), out);
}

void AddRoutineTypes(TypeRegistry& registry) {
  AddType<Yieldable>(registry, "Engine.Yieldable", &BindYieldable);
  AddType<Routine>(registry, "Engine.Routine", &BindRoutine);
}

}  // namespace keelson::js::detail
