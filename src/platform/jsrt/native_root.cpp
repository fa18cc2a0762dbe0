// The global `native` (also require('native')): one property per registered type, nested by the
// dots of its full name outside angle brackets (native.Keelson.CircularBuffer,
// native['SceneSingleton<TService>']). Each starts as a getter that builds the type's binding on
// first use and then replaces itself with the constructor; an alias's getter gives the same one.
#include <jsfriendapi.h>

#include <map>
#include <stdexcept>

#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

// The tree of names, built and checked in full before script objects are made from it. The types
// are pointed to, not owned.
struct Namespace {
  std::map<std::string, Namespace> children;
  std::vector<std::pair<std::string, const TypeInfo*>> types;
};

// If building the binding throws, the property is not redefined: the getter stays, and the next
// read tries again.
void LazyTypeBody(JSContext* cx, JS::CallArgs& args) {
  // Functions have two reserved slots: the type, and the namespace object holding the property.
  JSObject* callee = &args.callee();
  const auto* type = static_cast<const TypeInfo*>(::js::GetFunctionNativeReserved(callee, 0).toPrivate());
  // Taken from the slot rather than from `this`, so a read through an object that inherits from
  // the namespace still replaces the property on the namespace itself.
  JS::RootedObject owner(cx, &::js::GetFunctionNativeReserved(callee, 1).toObject());
  // The function was created under the property's name, so an alias replaces its own property and
  // not that of the type it stands for.
  JS::RootedString name(cx, JS_GetFunctionId(JS_GetObjectFunction(callee)));
  const ClassBinding& binding = EnvironmentState::Current(cx).Binding(*type);
  JS::RootedValue constructor(cx, JS::ObjectValue(*binding.constructor));
  JS::RootedId id(cx);
  // Allowed because DefineNamespace left the accessor configurable. From here on the property is a
  // permanent constant, and later reads no longer call native code.
  if (!JS_StringToId(cx, name, &id) ||
      !JS_DefinePropertyById(cx, owner, id, constructor,
                             JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT))
    throw PendingException();
  args.rval().set(constructor);
}

void IsDestroyedBody(JSContext*, JS::CallArgs& args) {
  args.rval().setBoolean(IsDestroyedHostObject(args.get(0)));
}

// Each name becomes a property of `target`, and each child namespace an object filled by
// recursion. Failures leave as PendingException.
void DefineNamespace(JSContext* cx, JS::HandleObject target, const Namespace& ns) {
  for (const auto& [name, type] : ns.types) {
    JSFunction* fun = ::js::NewFunctionWithReserved(cx, &Trampoline<&LazyTypeBody>, 0, 0, name.c_str());
    if (!fun) throw PendingException();
    JS::RootedObject getter(cx, JS_GetFunctionObject(fun));
    ::js::SetFunctionNativeReserved(getter, 0, JS::PrivateValue(const_cast<TypeInfo*>(type)));
    ::js::SetFunctionNativeReserved(getter, 1, JS::ObjectValue(*target));
    // Without JSPROP_PERMANENT, or LazyTypeBody could not redefine it. There is no setter, so a
    // plain assignment does not replace the type.
    if (!JS_DefineProperty(cx, target, name.c_str(), getter, nullptr, JSPROP_ENUMERATE))
      throw PendingException();
  }
  for (const auto& [name, child] : ns.children) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object || !JS_DefineProperty(cx, target, name.c_str(), object,
                                      JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT))
      throw PendingException();
    DefineNamespace(cx, object, child);
  }
}

}  // namespace

// The order matters: all names are placed, then checked for clashes, and only then defined.
void EnvironmentState::BuildNativeRoot() {
  Namespace root;
  root.types.reserve(types_.Entries().size());
  const auto place = [&](const TypeRegistry::Entry& entry) {
    std::vector<std::string> parts = SplitTypeName(entry.fullName);
    Namespace* ns = &root;
    // Missing levels are created on the way: "Keelson.CircularBuffer" puts CircularBuffer among
    // the types of the child Keelson. A name without dots stays in the root.
    for (size_t i = 0; i + 1 < parts.size(); ++i) ns = &ns->children[parts[i]];
    ns->types.emplace_back(parts.back(), entry.type);
  };
  for (const TypeRegistry::Entry& entry : types_.Entries()) place(entry);
  for (const TypeRegistry::Alias& alias : types_.Aliases()) place(alias);
  // Runs on the finished tree because a clash can come from either side: "A.B" may be placed
  // before or after "A.B.C", which makes B a namespace too. At the root, isDestroyed is also
  // taken, by the function defined below.
  std::function<void(const Namespace&, const std::string&)> check = [&](const Namespace& ns,
                                                                        const std::string& path) {
    for (const auto& [name, type] : ns.types)
      if (ns.children.count(name) || (path.empty() && name == "isDestroyed"))
        throw std::invalid_argument("script type name " + path + name + " is also a namespace");
    for (const auto& [name, child] : ns.children) check(child, path + name + ".");
  };
  check(root, "");

  JS::RootedObject object(cx_, JS_NewPlainObject(cx_));
  JS::RootedObject global(cx_, global_);
  if (!object) throw PendingException();
  DefineNamespace(cx_, object, root);
  // Not enumerable, so listing the global's keys does not show `native`, and script can neither
  // reassign nor delete it.
  if (!JS_DefineFunction(cx_, object, "isDestroyed", &Trampoline<&IsDestroyedBody>, 1, 0) ||
      !JS_DefineProperty(cx_, global, "native", object, JSPROP_READONLY | JSPROP_PERMANENT))
    throw PendingException();
  // Set last, once everything is defined; this is the object Require hands out for "native".
  nativeRoot_ = object;
}

}  // namespace keelson::js::detail
