/*
 * Carries calls from native code into script functions and settles the promises that stand for
 * native tasks. A ScriptObjectRef ties a script object to its environment; a ScriptCall made from
 * it enters that environment for as long as it lives and supplies the context the call runs in.
 * SettlePromise builds on the same ScriptCall, so callbacks and promises meet a disposed
 * environment in the same way: the constructor throws std::runtime_error, which SettlePromise
 * swallows.
 */
#include <js/Promise.h>
#include <js/Wrapper.h>
#include <jsfriendapi.h>

#include <new>
#include <optional>

#include "platform/engine/profiler.h"
#include "platform/jsrt/binding_callback.h"
#include "platform/jsrt/binding_task.h"
#include "platform/jsrt/script_failure_internal.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

ScriptObjectRef::ScriptObjectRef(JSContext* cx, JSObject* object) : object_(object) {
  EnvironmentState& env = EnvironmentState::Current(cx);
  env_ = env.shared_from_this();
  env.Link(this);
}

ScriptObjectRef::~ScriptObjectRef() {
  // A reference may outlive its link, in which case there is nothing to unlink.
  if (linkedTo_) linkedTo_->Unlink(this);
}

bool InCompartment(JSContext* cx, JSObject* object) {
  return JS::GetCompartment(object) == ::js::GetContextCompartment(cx);
}

static_assert(sizeof(EnvironmentState::Entry) <= 4 * sizeof(void*) &&
              alignof(EnvironmentState::Entry) <= alignof(void*));

ScriptCall::ScriptCall(const ScriptObjectRef& target) : target_(target) {
  // A reference stays linked to its environment until that is disposed.
  EnvironmentState* env = target.linkedTo_;
  if (!env || env->Disposed() || !target.object_)
    throw std::runtime_error("a script callback was called after its script environment was disposed");
  try {
    // If Entry's constructor throws, ~ScriptCall does not run, so no unbuilt Entry is destroyed.
    new (entry_) EnvironmentState::Entry(*env);
  } catch (const std::logic_error& e) {
    throw std::runtime_error(std::string("a script callback could not be called: ") + e.what());
  }
  cx_ = env->Context();
}

ScriptCall::~ScriptCall() { std::launder(reinterpret_cast<EnvironmentState::Entry*>(entry_))->~Entry(); }

void ScriptCall::Call(const JS::HandleValueArray& args, JS::MutableHandleValue result) {
  engine::ProfileSpan span("script", [&] { return DescribeFunction(cx_, target_.Get()); });
  JS::RootedValue function(cx_, JS::ObjectValue(*target_.Get()));
  if (!JS::Call(cx_, JS::UndefinedHandleValue, function, args, result)) ThrowPending();
}

std::string DescribeFunction(JSContext* cx, JSObject* object) {
  JSFunction* function = object ? JS_GetObjectFunction(::js::UncheckedUnwrap(object)) : nullptr;
  if (!function) return "(a callable object)";
  JSString* id = JS_GetFunctionDisplayId(function);
  std::string text = id ? ToUtf8(cx, id) : "(anonymous)";
  if (!InCompartment(cx, JS_GetFunctionObject(function))) return text;
  JS::RootedFunction rooted(cx, function);
  JSScript* script = JS_GetFunctionScript(cx, rooted);  // none for a native function
  if (!script) {
    // The lookup can fail with an exception set; clearing it keeps a mere description from leaving
    // one behind.
    JS_ClearPendingException(cx);
    return text;
  }
  const char* file = JS_GetScriptFilename(script);
  return text + " (" + (file ? file : "?") + ":" + std::to_string(JS_GetScriptBaseLineNumber(cx, script)) + ")";
}

void ScriptCall::ThrowPending() { ThrowPendingAsScriptError(cx_); }

JSObject* NewPendingPromise(JSContext* cx) {
  JSObject* promise = JS::NewPromiseObject(cx, nullptr);
  if (!promise) throw PendingException();
  return promise;
}

bool CurrentEnvironmentDisposed(JSContext* cx) {
  const EnvironmentState* env = EnvironmentState::FromGlobal(JS::CurrentGlobalOrNull(cx));
  return !env || env->Disposed();
}

void SettlePromise(const std::shared_ptr<ScriptObjectRef>& promise,
                   const std::function<void(JSContext*, JS::MutableHandleValue)>& resolve) {
  // Declared outside the try block so that the environment stays entered until the promise is
  // settled; the rooted values declared after it are destroyed first.
  std::optional<ScriptCall> call;
  try {
    call.emplace(*promise);
  } catch (const std::runtime_error&) {
    return;  // the environment is gone: nobody waits for this promise any more
  }
  JSContext* cx = call->Context();
  JS::RootedObject target(cx, promise->Get());
  JS::RootedValue value(cx);
  bool resolved = false;
  try {
    resolve(cx, &value);
    resolved = true;
  } catch (const PendingException&) {
    if (!JS_GetPendingException(cx, &value)) value.setUndefined();
    JS_ClearPendingException(cx);
  } catch (const BindingError& e) {
    // Raising the error as a script exception and fetching it back turns it into the value to
    // reject with; it is then cleared so that RejectPromise starts with none pending.
    SetScriptError(cx, e.Kind(), e.what());
    if (!JS_GetPendingException(cx, &value)) value.setUndefined();
    JS_ClearPendingException(cx);
  } catch (const std::exception& e) {
    SetNativeFailure(cx, e.what());
    if (!JS_GetPendingException(cx, &value)) value.setUndefined();
    JS_ClearPendingException(cx);
  }
  const bool settled =
      resolved ? JS::ResolvePromise(cx, target, value) : JS::RejectPromise(cx, target, value);
  if (!settled) LogPendingFailure(cx, "Uncaught");
}

}  // namespace keelson::js::detail
