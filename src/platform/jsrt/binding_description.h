#pragma once
// What a class builder produces for one type: every member with its glue and its signatures. The
// environment turns it into a constructor and a prototype; the typings writer reads it as it is.
#include <jsapi.h>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jsrt/type_registry.h"

namespace keelson::js {

// A type as the declarations for script authors name it.
struct TypeRef {
  enum class Kind { Primitive, Host, Function, Nullable, Promise, Array, Record, StringUnion };
  TypeRef() = default;
  TypeRef(Kind kind, std::string name, const TypeInfo* host, std::vector<TypeRef> args)
      : kind(kind), name(std::move(name)), host(host), args(std::move(args)) {}

  Kind kind = Kind::Primitive;
  // Primitive: "number", "bigint", "string", "void", ...; Record: the key's name; StringUnion: the
  // union's type name ("KeyName")
  std::string name;
  const TypeInfo* host = nullptr;  // Host
  std::vector<TypeRef> args;  // Function: parameters, then the result; Nullable/Promise/Array/Record: one
  std::vector<std::string> names;  // Function: the parameters' names, when declared
  std::span<const std::string_view> literals;  // StringUnion: every string it allows
};

struct Signature {
  std::vector<TypeRef> params;
  TypeRef result;
  std::vector<std::string> names;  // the parameters' names, when declared
  size_t required = 0;             // parameters before the first one with a default
};

// Writes a defaulted parameter's value, as a script value.
using DefaultValue = std::function<void(JSContext*, JS::MutableHandleValue)>;

namespace detail {
using InvokeFn = void (*)(JSContext*, JS::CallArgs&);
using MatchFn = bool (*)(JSContext*, const JS::CallArgs&);
}  // namespace detail

struct Overload {
  unsigned arity;
  detail::MatchFn matches;
  detail::InvokeFn invoke;  // throws; the member's glue catches
  Signature signature;
  std::vector<DefaultValue> defaults;  // of the trailing parameters from signature.required on
};

// A method, or the constructor. One signature without defaults: `single` is its fixed glue.
// Otherwise the environment installs one dispatcher that selects among `overloads` and fills in
// defaults.
struct MethodEntry {
  std::string name;
  bool isStatic = false;
  JSNative single = nullptr;
  std::vector<Overload> overloads;
};

struct PropertyEntry {
  std::string name;
  bool isStatic = false;
  JSNative getter = nullptr;
  JSNative setter = nullptr;  // null: read-only
  TypeRef type;
};

struct ConstantEntry {
  std::string name;
  std::function<void(JSContext*, JS::MutableHandleValue)> value;
  TypeRef type;
};

// Element access by index for array-like host objects (byte and string arrays).
struct IndexerEntry {
  uint32_t (*length)(void* self);
  void (*get)(JSContext* cx, void* self, uint32_t index, JS::MutableHandleValue out);
  void (*set)(JSContext* cx, void* self, uint32_t index, JS::HandleValue value);
  TypeRef element;
};

struct TypeDescription {
  std::string fullName;
  const TypeInfo* type = nullptr;
  const TypeInfo* base = nullptr;
  void* (*toBase)(void* self) = nullptr;  // this type's pointer to its base's
  MethodEntry constructor;                // no overloads: scripts cannot construct it
  std::vector<MethodEntry> methods;
  std::vector<PropertyEntry> properties;
  std::vector<ConstantEntry> constants;
  std::optional<IndexerEntry> indexer;
  // Short descriptions for the declarations script authors read: "" for the type, else by member name.
  std::map<std::string, std::string> docs;
};

}  // namespace keelson::js
