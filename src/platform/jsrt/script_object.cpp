/*
 * Implements the parts of ScriptObject that need no template: property reads and method calls by
 * name, liveness and environment checks, and conversion to and from script values. The helpers in
 * `detail` expect the object's environment to be entered already and report a script failure by
 * throwing PendingException with the exception left on the context. The public methods enter it
 * through ScriptCall and run the helpers inside its Guard.
 */
#include "platform/jsrt/script_object.h"

#include <stdexcept>
#include <string>

#include "platform/engine/profiler.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js {

namespace detail {

void GetProperty(JSContext* cx, JSObject* object, std::string_view name, JS::MutableHandleValue out) {
  JS::RootedObject self(cx, object);
  JS::RootedValue key(cx);
  // The name goes through a script string to a property id, so an index such as "0" finds element
  // 0.
  Convert<std::string>::To(cx, name, &key);
  JS::RootedId id(cx);
  if (!JS_ValueToId(cx, key, &id) || !JS_GetPropertyById(cx, self, id, out)) throw PendingException();
}

void CallMethodOf(JSContext* cx, JSObject* object, std::string_view name, const JS::HandleValueArray& args,
                  JS::MutableHandleValue result) {
  engine::ProfileSpan span("script", [&] { return "method " + std::string(name); });
  // Rooted before the lookup: a getter may run script and trigger a collection, after which the
  // raw `object` pointer may be stale.
  JS::RootedValue self(cx, JS::ObjectValue(*object));
  JS::RootedValue method(cx);
  GetProperty(cx, object, name, &method);
  // A missing method arrives here as undefined, and calling that raises the TypeError the caller
  // sees.
  if (!JS::Call(cx, self, method, args, result)) throw PendingException();
}

// The reference points into the environment's own table; the local `env` holds the environment
// just for the length of this call.
std::shared_ptr<void>& SideTableSlot(const ScriptObject& object, const void* key) {
  std::shared_ptr<EnvironmentState> env = object.ref_->Environment();
  if (!env || env->Disposed())
    throw std::runtime_error("a side table was asked of a script environment that has been disposed");
  return env->SideTable(key);
}

}  // namespace detail

ScriptObject::ScriptObject(JSContext* cx, JSObject* object)
    : ref_(std::make_shared<detail::ScriptObjectRef>(cx, object)) {}

namespace {
constexpr const char* kNotAlive = "a script object was used after its script environment was disposed";
}  // namespace

void ScriptObject::RequireAlive() const {
  if (!IsAlive()) throw std::runtime_error(kNotAlive);
}

// Stops at the first name that is not callable; an empty list gives true for a live object.
// Lookups can run getters, so this may execute script.
bool ScriptObject::HasMethods(std::initializer_list<std::string_view> names) const {
  if (!IsAlive()) return false;
  detail::ScriptCall call(*ref_);
  JSContext* cx = call.Context();
  JS::RootedValue method(cx);
  return call.Guard([&] {
    for (std::string_view name : names) {
      detail::GetProperty(cx, ref_->Get(), name, &method);
      if (!method.isObject() || !JS::IsCallable(&method.toObject())) return false;
    }
    return true;
  });
}

bool ScriptObject::SharesEnvironmentWith(const ScriptObject& other) const {
  if (!IsAlive() || !other.IsAlive()) return false;
  // Each environment has its own compartment, so equal compartments mean the same environment. The
  // liveness checks come first because a disposed object reads as null, which has no compartment.
  return JS::GetCompartment(ref_->Get()) == JS::GetCompartment(other.ref_->Get());
}

ScriptObject Convert<ScriptObject>::From(JSContext* cx, JS::HandleValue v) {
  // Wrappers of native objects are objects too and would pass the check below, so they are turned
  // away first, with their type named.
  if (const detail::Holder* holder = detail::HolderOf(v))
    throw detail::BindingError(
        detail::ErrorKind::TypeError,
        "expected an object of the script's own, got a " + holder->binding->description->fullName);
  if (!v.isObject()) detail::ThrowWrongKind("an object", v);
  return ScriptObject(cx, &v.toObject());
}

void Convert<ScriptObject>::To(JSContext* cx, const ScriptObject& value, JS::MutableHandleValue out) {
  JSObject* object = value.ref_->Get();
  if (!object) throw std::runtime_error(kNotAlive);
  // SpiderMonkey does not allow a bare pointer from another compartment in a value here, so the
  // object is refused.
  if (!detail::InCompartment(cx, object))
    throw std::runtime_error("a script object cannot be handed to another script environment");
  out.setObject(*object);
}

}  // namespace keelson::js
