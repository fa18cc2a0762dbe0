// Host objects and class bindings: wrapping native objects, resolving them back, and building a
// type's constructor and prototype the first time the type is used in an environment.
#include <js/Id.h>
#include <js/Proxy.h>
#include <js/Symbol.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <cstdint>

#include "platform/engine/engine_object.h"
#include "platform/jsrt/binding_callback.h"
#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/indexed_proxy_internal.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

// Shared end of life for plain wrappers, native functions and indexed proxies. The holder is null
// when an object dies before its slot was filled, since the slot lookup gives null for a value
// that is still undefined.
void FinalizeHeld(Holder* holder) {
  if (!holder) return;
  // Native destructors must not run inside the collector: the environment releases the object at its
  // next safe point. A holder its environment has let go of owns nothing any more.
  if (holder->env) {
    holder->env->DeferRelease(holder);
  } else {
    delete holder;
  }
}

namespace {

void FinalizeHostObject(JS::GCContext*, JSObject* object) {
  FinalizeHeld(JS::GetMaybePtrFromReservedSlot<Holder>(object, 0));
}

const JSClassOps kHostObjectOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &FinalizeHostObject,
                                   nullptr, nullptr, nullptr};

// Runs when script calls a native function object. The callable sits in the slot of the callee
// itself, and a holder whose object is gone is reported as an error instead of being called.
void CallNativeCallableBody(JSContext* cx, JS::CallArgs& args) {
  Holder* holder = JS::GetMaybePtrFromReservedSlot<Holder>(&args.callee(), 0);
  if (!holder || !holder->object)
    throw BindingError(ErrorKind::Error,
                       "the native function was released: its script environment was disposed");
  static_cast<NativeCallable*>(holder->object)->Call(cx, args);
}

const JSClassOps kNativeFunctionOps = {nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       &FinalizeHostObject,
                                       &Trampoline<&CallNativeCallableBody>,
                                       nullptr,
                                       nullptr};
// Foreground finalization keeps the finalizer on the main thread, which it needs because
// FinalizeHeld reaches into the environment.
const JSClass kNativeFunctionClass = {"KeelsonNativeFunction",
                                      JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                                      &kNativeFunctionOps,
                                      nullptr,
                                      nullptr,
                                      nullptr};

// Index 3 with generation 7 packs to 0x300000007, so a reused index with a new generation gives
// another key. This needs a 64-bit uintptr_t and a generation that fits in 32 bits.
uintptr_t PackHandle(engine::HandleId id) { return (uintptr_t(id.index) << 32) | id.generation; }

// The call's arguments extended to the overload's arity: the defaults where there are some, undefined
// for required parameters left out (a lone signature converts them leniently, as from undefined).
class FilledCall {
 public:
  // Rebuilds the engine's own argument layout: callee, this, the arguments, then new.target for a
  // constructing call. With arity 3 and one required parameter, f(a) gets five slots: a goes to
  // slot 2, defaults[0] fills slot 3 and defaults[1] fills slot 4. Under new there is a sixth
  // slot. Slots that nothing fills stay undefined from the resize.
  FilledCall(JSContext* cx, const JS::CallArgs& args, const Overload& overload) : values_(cx) {
    const unsigned arity = overload.arity;
    const size_t required = overload.signature.required;
    if (!values_.resize(2 + arity + (args.isConstructing() ? 1 : 0))) throw PendingException();
    values_[0].set(args.calleev());
    // The this value also carries the engine's mark for a constructing call, which CallArgsFromVp
    // reads back below.
    values_[1].set(args.thisv());
    for (unsigned i = 0; i < arity; ++i) {
      if (i < args.length()) {
        values_[2 + i].set(args[i]);
      } else if (i >= required) {
        overload.defaults[i - required](cx, values_[2 + i]);
      }
    }
    if (args.isConstructing()) values_[2 + arity].set(args.newTarget());
    // These arguments point into values_, so they must not be used after the FilledCall is gone.
    filled_ = JS::CallArgsFromVp(arity, values_.begin());
  }
  JS::CallArgs& Args() { return filled_; }

 private:
  JS::RootedValueVector values_;
  JS::CallArgs filled_;
};

bool TakesCount(const Overload& overload, unsigned count) {
  return count >= overload.signature.required && count <= overload.arity;
}

// Tries the overloads in their stored order and runs the first one that accepts the count and the
// argument types, so where two would fit, the earlier one wins. A lone overload skips both tests
// and goes straight to its conversions, whose errors say more than the general message at the end.
// An empty list, as for a type without a constructor, also ends in that message.
bool DispatchOverloads(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const auto* method =
      static_cast<const MethodEntry*>(::js::GetFunctionNativeReserved(&args.callee(), 0).toPrivate());
  try {
    const bool lone = method->overloads.size() == 1;
    for (const Overload& overload : method->overloads) {
      if (!lone && !TakesCount(overload, args.length())) continue;
      // Enough arguments were passed, so the engine's own can be used without a copy. For a lone
      // overload there may be more than its arity.
      if (args.length() >= overload.arity) {
        if (!lone && !overload.matches(cx, args)) continue;
        overload.invoke(cx, args);
        return true;
      }
      FilledCall call(cx, args, overload);
      if (!lone && !overload.matches(cx, call.Args())) continue;
      overload.invoke(cx, call.Args());
      // The overload wrote its result into the filled copy, so it has to be carried over to the
      // slot the engine reads.
      args.rval().set(call.Args().rval());
      return true;
    }
    throw BindingError(ErrorKind::Error, "invalid arguments to " + method->name, false);
  } catch (...) {
    return ReportCaughtException(cx, args);
  }
}

// Gives a single overload without defaults its own native function, so calls to it skip dispatch.
// Everything else goes through DispatchOverloads, which finds the method entry in the function's
// reserved slot.
JSObject* NewMethodFunction(JSContext* cx, const MethodEntry& method, const std::string& name,
                            unsigned flags) {
  if (method.overloads.size() == 1 && method.overloads[0].defaults.empty()) {
    JSFunction* fun = JS_NewFunction(cx, method.single, method.overloads[0].arity, flags, name.c_str());
    return fun ? JS_GetFunctionObject(fun) : nullptr;
  }
  // As in JavaScript, a function's length counts the parameters a call cannot leave out.
  size_t required = method.overloads.empty() ? 0 : SIZE_MAX;
  for (const Overload& overload : method.overloads) required = std::min(required, overload.signature.required);
  // The function keeps a raw pointer to the method entry, so the type description must stay in
  // place for as long as script can call it.
  JSFunction* fun = ::js::NewFunctionWithReserved(cx, &DispatchOverloads, static_cast<unsigned>(required),
                                                  flags, name.c_str());
  if (!fun) return nullptr;
  JSObject* object = JS_GetFunctionObject(fun);
  ::js::SetFunctionNativeReserved(object, 0, JS::PrivateValue(const_cast<MethodEntry*>(&method)));
  return object;
}

// Null means that the property has no such accessor, which is how a read-only property gets no
// setter. A failed creation throws instead, so the two cannot be confused.
JSObject* NewAccessor(JSContext* cx, JSNative native, const std::string& name, unsigned arity) {
  if (!native) return nullptr;
  JSFunction* fun = JS_NewFunction(cx, native, arity, 0, name.c_str());
  if (!fun) throw PendingException();
  return JS_GetFunctionObject(fun);
}

void IndexerLengthBody(JSContext*, JS::CallArgs& args) {
  Holder* holder = HolderOf(args.thisv());
  if (!holder)
    throw BindingError(ErrorKind::TypeError, "called on an object that is not an array-like host object");
  void* self = holder->Get();
  if (!self) ThrowDestroyed(*holder);
  args.rval().setNumber(holder->binding->description->indexer->length(self));
}

// Types with an indexer become proxies and all others plain objects with the holder in slot 0.
// Either way the wrapper gets a raw pointer, and the caller keeps ownership until creation has
// succeeded, so a failure still frees the holder.
JSObject* NewWrapper(JSContext* cx, const ClassBinding& binding, JS::HandleObject proto, Holder* holder) {
  if (binding.description->indexer) return NewIndexedHostObject(cx, proto, holder);
  JS::RootedObject wrapper(cx, JS_NewObjectWithGivenProto(cx, &kHostObjectClass, proto));
  if (wrapper) JS::SetReservedSlot(wrapper, 0, JS::PrivateValue(holder));
  return wrapper;
}

}  // namespace

// Finalized in the foreground for the same reason as the native function class: the finalizer
// hands the holder to its environment, which belongs to the main thread.
const JSClass kHostObjectClass = {"KeelsonHostObject",
                                  JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                                  &kHostObjectOps,
                                  nullptr,
                                  nullptr,
                                  nullptr};

// Resolves the handle anew on each call, so an engine object destroyed on the native side gives
// null here instead of a stale pointer.
void* Holder::GetEngineObject() const {
  engine::EngineObject* live = engine::HandleTable::Resolve(handle);
  return live ? binding->description->type->fromEngineObject(live) : nullptr;
}

// Walks from the held type towards its bases and converts the pointer at each step, because a base
// subobject may lie at another address than the object containing it. For a held C deriving from B
// and A, asking for A applies the conversion of C and then that of B. The result is null when the
// chain ends or a step has no conversion.
void* CastHeld(const Holder& holder, void* p, const TypeInfo& target) {
  for (const ClassBinding* b = holder.binding; b; b = b->base) {
    if (b->description->type == &target) return p;
    if (!b->description->toBase) return nullptr;
    p = b->description->toBase(p);
  }
  return nullptr;
}

// Compares types without touching the object, so the answer is the same for one that has been
// destroyed.
bool IsAssignable(const Holder& holder, const TypeInfo& target) {
  for (const ClassBinding* b = holder.binding; b; b = b->base)
    if (b->description->type == &target) return true;
  return false;
}

void ThrowDestroyed(const Holder& holder) {
  const std::string& name = holder.binding->description->fullName;
  // A holder loses its environment when that is disposed, which tells a released object from one
  // destroyed while its environment lives on.
  if (holder.env == nullptr)
    throw BindingError(ErrorKind::Error,
                       "the " + name + " was released: its script environment was disposed");
  throw BindingError(ErrorKind::Error, "the " + name + " has been destroyed");
}

void ThrowIncompatible(const Holder* holder, const TypeInfo& target) {
  // No holder means that the value was not a host object at all, so there is no actual type to
  // name.
  if (!holder)
    throw BindingError(ErrorKind::TypeError, "called on an object that is not a " + TypeDisplayName(target));
  throw BindingError(ErrorKind::TypeError, "expected a " + TypeDisplayName(target) + ", got a " +
                                               holder->binding->description->fullName);
}

void ThrowNotHostObject(const TypeInfo& target) {
  throw BindingError(ErrorKind::TypeError, "expected a " + TypeDisplayName(target) + " host object");
}

void ThrowNullForValue(const TypeInfo& type) {
  throw BindingError(ErrorKind::TypeError, "expected a " + TypeDisplayName(type) + ", got null");
}

// False for values that are not host objects, so callers can tell a dead object from a wrong
// argument.
bool IsDestroyedHostObject(JS::HandleValue value) {
  Holder* holder = HolderOf(value);
  return holder && !holder->Get();
}

std::string TypeDisplayName(const TypeInfo& type) {
  // Every environment registers a type under the same name; any live one can tell it.
  for (EnvironmentState* env : Runtime::Environments())
    if (const auto* entry = env->Types().Find(type)) return entry->fullName;
  // With no live environment knowing the type, the C++ runtime's name has to do, and it may be
  // mangled.
  return type.cppType->name();
}

// Gives script an object for a native reference: picks the type to show, reuses a remembered
// wrapper if identity matters, and otherwise creates a holder and a wrapper and links them to the
// environment.
void Wrap(JSContext* cx, NativeRef ref, JS::MutableHandleValue out) {
  EnvironmentState& env = EnvironmentState::Current(cx);
  const TypeInfo* type = ref.staticType;
  void* object = ref.object;
  // Shows the object as its real type when that is registered here. The pointer has to change
  // together with the type, since the derived object may start at another address. An unregistered
  // derived type leaves both as declared.
  if (ref.dynamicType && *ref.dynamicType != *type->cppType) {
    if (const auto* entry = env.Types().Find(*ref.dynamicType)) {
      type = entry->type;
      object = ref.mostDerived;
    }
  }
  const ClassBinding& binding = env.Binding(*type);
  // Engine objects are identified by handle, so their key needs no type. For others the type is
  // part of the key, because a struct and its first member can share an address and still need
  // separate wrappers.
  const IdentityKey key = ref.engineObject ? IdentityKey{PackHandle(ref.engineObject->Id()), nullptr}
                                           : IdentityKey{reinterpret_cast<uintptr_t>(object), type};
  if (ref.identity) {
    if (JSObject* existing = env.FindWrapper(key)) {
      Holder* held = HolderOf(existing);
      if (held && !held->owner && ref.owner) held->owner = ref.owner;  // a borrowed object turned out shared
      out.setObject(*existing);
      return;
    }
  }
  auto holder = std::make_unique<Holder>();
  holder->binding = &binding;
  holder->type = type;
  // An engine object is held by handle alone: the wrapper does not keep it alive and sees its
  // destruction. Other objects are held by pointer, together with whatever share of ownership came
  // along.
  if (ref.engineObject) {
    holder->engineObject = true;
    holder->handle = ref.engineObject->Id();
  } else {
    holder->object = object;
    holder->owner = std::move(ref.owner);
  }
  // Rooted before the allocation below, which can run the collector.
  JS::RootedObject proto(cx, binding.prototype);
  JS::RootedObject wrapper(cx, NewWrapper(cx, binding, proto, holder.get()));
  if (!wrapper) throw PendingException();
  // Ownership leaves the unique_ptr once the wrapper exists; from then on the finalizer disposes
  // of the holder.
  env.Link(holder.release());
  if (ref.identity) env.RememberWrapper(key, wrapper);
  out.setObject(*wrapper);
}

// Wraps the object a native constructor has just made. No earlier wrapper is looked up, but the
// new one is remembered under the same kind of key Wrap uses, so returning the object from native
// code later can find it.
void WrapConstructed(JSContext* cx, const JS::CallArgs& args, void* object, const TypeInfo& type,
                     std::shared_ptr<void> owner) {
  EnvironmentState& env = EnvironmentState::Current(cx);
  const ClassBinding& binding = env.Binding(type);
  // A script class extending a native one constructs with its own prototype.
  JS::RootedObject proto(cx, binding.prototype);
  if (args.newTarget().isObject()) {
    JS::RootedObject newTarget(cx, &args.newTarget().toObject());
    JS::RootedValue protoValue(cx);
    if (!JS_GetProperty(cx, newTarget, "prototype", &protoValue)) throw PendingException();
    // A prototype that is not an object is ignored and the native one stays, as JavaScript itself
    // does for constructors.
    if (protoValue.isObject()) proto = &protoValue.toObject();
  }
  auto holder = std::make_unique<Holder>();
  holder->binding = &binding;
  holder->type = &type;
  holder->object = object;
  holder->owner = std::move(owner);
  JS::RootedObject wrapper(cx, NewWrapper(cx, binding, proto, holder.get()));
  if (!wrapper) throw PendingException();
  env.Link(holder.release());
  env.RememberWrapper(IdentityKey{reinterpret_cast<uintptr_t>(object), &type}, wrapper);
  args.rval().setObject(*wrapper);
}

// Each call makes a new function object, even for a callable passed before. The holder has no
// binding, since a callable belongs to no registered type.
void WrapNativeCallable(JSContext* cx, std::shared_ptr<NativeCallable> callable, JS::MutableHandleValue out) {
  EnvironmentState& env = EnvironmentState::Current(cx);
  auto holder = std::make_unique<Holder>();
  // Read before the move on the next line, which empties the pointer.
  holder->object = callable.get();
  holder->owner = std::move(callable);
  JS::RootedObject function(cx, JS_NewObject(cx, &kNativeFunctionClass));
  if (!function) throw PendingException();
  JS::SetReservedSlot(function, 0, JS::PrivateValue(holder.get()));
  env.Link(holder.release());
  out.setObject(*function);
}

// Finds a type's binding or builds it on first use. Disposal is tested first, so bindings that
// already exist are refused too. The references stay valid as the map grows, because it stores
// pointers to the bindings, and holders rely on that.
const ClassBinding& EnvironmentState::Binding(const TypeInfo& type) {
  if (disposed_) throw BindingError(ErrorKind::Error, "the script environment has been disposed", false);
  auto it = bindings_.find(&type);
  if (it != bindings_.end()) return *it->second;
  return BuildBinding(type);
}

// Builds the constructor and prototype a type shows to script. The result enters the map as the
// last step, so an exception on the way leaves no half-built binding and the next use starts over.
ClassBinding& EnvironmentState::BuildBinding(const TypeInfo& type) {
  if (!types_.Find(type))
    throw BindingError(ErrorKind::TypeError,
                       std::string("native type ") + type.cppType->name() + " is not visible to scripts",
                       false);
  const TypeDescription& d = types_.Describe(type);
  // The base comes first, through the same lookup, because the derived prototype and constructor
  // are chained to it.
  const ClassBinding* base = d.base ? &Binding(*d.base) : nullptr;
  JSContext* cx = cx_;

  JS::RootedObject baseProto(cx, base ? base->prototype.get() : nullptr);
  JS::RootedObject proto(cx,
                         base ? JS_NewObjectWithGivenProto(cx, nullptr, baseProto) : JS_NewPlainObject(cx));
  if (!proto) throw PendingException();
  JS::RootedObject ctor(cx, NewMethodFunction(cx, d.constructor, SplitTypeName(d.fullName).back(), JSFUN_CONSTRUCTOR));
  if (!ctor || !JS_LinkConstructorAndPrototype(cx, ctor, proto)) throw PendingException();
  if (base) {
    // Chains the constructors as a JavaScript extends clause does, so static members of the base
    // can be reached through the derived type.
    JS::RootedObject baseCtor(cx, base->constructor);
    if (!JS_SetPrototype(cx, ctor, baseCtor)) throw PendingException();
  }
  JS::RootedValue tag(cx);
  Convert<std::string>::To(cx, d.fullName, &tag);
  // With this tag, Object.prototype.toString names the type: Engine.Routine gives "[object
  // Engine.Routine]".
  JS::RootedId toStringTag(cx, JS::GetWellKnownSymbolKey(cx, JS::SymbolCode::toStringTag));
  if (!JS_DefinePropertyById(cx, proto, toStringTag, tag, JSPROP_READONLY)) throw PendingException();

  // Attributes of 0 leave methods writable and configurable but hidden from enumeration, like
  // those of a JavaScript class.
  for (const MethodEntry& method : d.methods) {
    JS::RootedObject target(cx, method.isStatic ? ctor : proto);
    JS::RootedObject function(cx, NewMethodFunction(cx, method, method.name, 0));
    if (!function || !JS_DefineProperty(cx, target, method.name.c_str(), function, 0))
      throw PendingException();
  }
  for (const PropertyEntry& property : d.properties) {
    JS::RootedObject target(cx, property.isStatic ? ctor : proto);
    JS::RootedObject getter(cx, NewAccessor(cx, property.getter, property.name, 0));
    JS::RootedObject setter(cx, NewAccessor(cx, property.setter, property.name, 1));
    if (!JS_DefineProperty(cx, target, property.name.c_str(), getter, setter, JSPROP_ENUMERATE))
      throw PendingException();
  }
  // Constant values are computed once, here, and fixed on the constructor; script can neither
  // change nor delete them.
  for (const ConstantEntry& constant : d.constants) {
    JS::RootedValue value(cx);
    constant.value(cx, &value);
    if (!JS_DefineProperty(cx, ctor, constant.name.c_str(), value,
                           JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT))
      throw PendingException();
  }
  // The length is a getter on the prototype, so it follows the native container. The indexed proxy
  // leaves keys that are not indices to its prototype, which is how reads of length arrive here.
  if (d.indexer) {
    JS::RootedObject length(cx, NewAccessor(cx, &Trampoline<&IndexerLengthBody>, "length", 0));
    if (!JS_DefineProperty(cx, proto, "length", length, nullptr, 0)) throw PendingException();
  }

  auto binding = std::make_unique<ClassBinding>();
  binding->description = &d;
  binding->base = base;
  binding->prototype = proto;
  binding->constructor = ctor;
  ClassBinding& result = *binding;
  bindings_[&type] = std::move(binding);
  return result;
}

}  // namespace keelson::js::detail
