#pragma once
// The binding DSL: one declaration per script-visible type, builder calls only.
//
//   void BindIdStruct(js::ClassBuilder<Keelson::IdStruct>& c) {
//     c.ctor<>().ctor<int64_t>().ctor<uint32_t, uint16_t>()
//      .method<&IdStruct::ToLong>("ToLong")
//      .property<&IdStruct::Time>("Time");
//   }
//   js::AddType<Keelson::IdStruct>(registry, "Keelson.IdStruct", BindIdStruct);
//
// Parameter names follow the member, once: .method<&Preferences::GetString>("GetString",
// {"key", {"defaultValue", std::string()}}). Trailing parameters may have defaults: a call that
// leaves them out gets the default, and selection by argument count counts them as optional.
// A member's doc, for the typings, is the last argument of its declaration: .method<&F>("Name",
// {"key"}, "What it does") (with {} for no parameters), .property<&F>("name", "What it holds"),
// engine::Field("name", &T::member, "What it holds"); doc("...") alone describes the type.
// js::Select<Signature>(&F) names one overload of an overloaded native function without a cast.
// fields() adds the properties a component declares once for descriptions and scripts alike.
//
// method<F>: a member function is an instance method, a free function a static one. Declaring a
// name again adds an overload: a call selects by argument count, then takes the first declared
// signature whose every argument matches in kind. property<Get[, Set]>: Get is a getter (member or
// free function) or a field (pointer to a data member, or to a static variable), written directly
// unless it is const.
//
// How natives hand objects to scripts: a host type returned by value arrives as a fresh copy; by
// std::shared_ptr it is shared with its one wrapper; by pointer or reference it is borrowed (the host
// guarantees it outlives the script's use, as singletons do) unless it is an engine object, held by
// weak handle, or derives from std::enable_shared_from_this. Parameters T& and const T& refuse null;
// T* and std::shared_ptr<T> take it as null, and are typed `| null` unless declared
// {"name", js::NotNull}. A result whose doc says it can be null ("..., or null", "null when ...") is
// typed `| null`; a callback's own parameters are named with {"listener", js::Params{"context"}} (and
// a callback property's with property<...>(name, js::Params{...})).
//
// Adapters beside the declarations use the public surface only: js::ThrowTypeError, ThrowRangeError
// and ThrowError (binding_errors.h); js::ScriptObject, ScriptObjectOf and SideTable (script_object.h)
// for script objects native code keeps and per-environment state; Convert<T> of other types, records
// (std::map<std::string, V>, RecordConvert for a map with its own messages) among them.
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component_fields.h"
#include "platform/jsrt/binding_callback.h"
#include "platform/jsrt/binding_description.h"
#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/binding_glue.h"
#include "platform/jsrt/type_registry.h"

namespace keelson::js {

// The names of a callback's own parameters, for the typings: {"listener", js::Params{"context"}}.
class Params {
 public:
  Params(std::initializer_list<const char*> names) : names_(names.begin(), names.end()) {}
  const std::vector<std::string>& Names() const { return names_; }
  // Gives the callback type in `type` (a function, or a nullable one) these names.
  void NameCallback(TypeRef& type, const std::string& where) const;

 private:
  std::vector<std::string> names_;
};

// A parameter that takes null from scripts but whose native refuses it with an error of its own:
// {"child", js::NotNull} types it without `| null`.
inline constexpr struct NotNullTag {
} NotNull;

// One parameter's declaration: its name and, for a trailing parameter, its default value, or for a
// callback the names of its parameters, or that its native refuses null.
class Arg {
 public:
  Arg(const char* name) : name_(name) {}  // NOLINT: names are written as plain strings
  Arg(const char* name, Params callbackParams) : name_(name), callbackParams_(std::move(callbackParams)) {}
  Arg(const char* name, NotNullTag) : name_(name), notNull_(true) {}
  Arg(const char* name, Params callbackParams, NotNullTag)
      : name_(name), callbackParams_(std::move(callbackParams)), notNull_(true) {}
  template <class V>
  requires(!std::is_same_v<V, Params> && !std::is_same_v<V, NotNullTag>) Arg(const char* name, V defaultValue)
      : name_(name), default_([value = std::move(defaultValue)](JSContext* cx, JS::MutableHandleValue out) {
          Result<V>::To(cx, value, out);
        }) {}
  // A callback with a default.
  template <class V>
  Arg(const char* name, V defaultValue, Params callbackParams) : Arg(name, std::move(defaultValue)) {
    callbackParams_ = std::move(callbackParams);
  }
  const std::string& Name() const { return name_; }
  const DefaultValue& Default() const { return default_; }
  const std::optional<Params>& CallbackParams() const { return callbackParams_; }
  bool IsNotNull() const { return notNull_; }

 private:
  std::string name_;
  DefaultValue default_;
  std::optional<Params> callbackParams_;
  bool notNull_ = false;
};
using Args = std::initializer_list<Arg>;

// One overload of an overloaded function or member function: js::Select<int(int, int)>(&F).
template <class Signature>
constexpr Signature* Select(Signature* function) {
  return function;
}
template <class Signature, class C>
constexpr Signature C::*Select(Signature C::*member) {
  return member;
}

namespace detail {
// The glue of a field a component declares as a getter and a setter (engine::Field).
template <class T, auto Get, class V>
V GetDeclaredField(const T& self) {
  return (self.*Get)();
}
// A declared setter's std::out_of_range is the script's RangeError.
template <class T, auto Set, class V>
void SetDeclaredField(T& self, V value) {
  try {
    (self.*Set)(std::move(value));
  } catch (const std::out_of_range& e) {
    ThrowRangeError(e.what());
  }
}
}  // namespace detail

// Types the results whose doc says they can be null ("..., or null", "null when ...") as nullable.
void MarkNullResults(TypeDescription& d);

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(std::string fullName) : d_(std::make_unique<TypeDescription>()) {
    d_->fullName = std::move(fullName);
    d_->type = &kTypeInfo<T>;
    d_->constructor.name = d_->fullName + " constructor";
  }

  template <class... A>
  ClassBuilder& ctor(Args args = {}) {
    AddOverload<detail::ConstructorGlue<T, A...>>(d_->constructor, args);
    return *this;
  }
  // A constructor made by a function returning std::shared_ptr<T>.
  template <auto F>
  ClassBuilder& factory(Args args = {}) {
    AddOverload<detail::FactoryGlue<F, T>>(d_->constructor, args);
    return *this;
  }

  template <class B>
  ClassBuilder& base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base of this type");
    d_->base = &kTypeInfo<B>;
    d_->toBase = [](void* self) -> void* { return static_cast<B*>(static_cast<T*>(self)); };
    return *this;
  }

  template <auto F>
  ClassBuilder& method(std::string name, Args args = {}, std::string doc = {}) {
    using G = detail::MethodGlue<F, T>;
    Document(name, std::move(doc));
    AddOverload<G>(Method(std::move(name), !G::kInstance), args);
    return *this;
  }
  // A free function taking the object first (T&, const T& or T*), as an instance method.
  template <auto F>
  ClassBuilder& extensionMethod(std::string name, Args args = {}, std::string doc = {}) {
    using G = detail::ExtensionGlue<F, T>;
    Document(name, std::move(doc));
    AddOverload<G>(Method(std::move(name), false), args);
    return *this;
  }

  // `callbackParams`: for a callback property, the names of the callback's parameters.
  template <auto Get, auto Set = nullptr>
  ClassBuilder& property(std::string name, std::string doc) {
    return property<Get, Set>(std::move(name), std::nullopt, std::move(doc));
  }
  template <auto Get, auto Set = nullptr>
  ClassBuilder& property(std::string name, std::optional<Params> callbackParams = std::nullopt,
                         std::string doc = {}) {
    Document(name, std::move(doc));
    using GetType = decltype(Get);
    constexpr bool kField =
        std::is_member_object_pointer_v<GetType> ||
        (std::is_pointer_v<GetType> && !std::is_function_v<std::remove_pointer_t<GetType>>);
    if constexpr (kField) {
      static_assert(std::is_null_pointer_v<decltype(Set)>, "a field is written directly: give no setter");
      using G = detail::FieldGlue<Get, T>;
      JSNative setter = nullptr;
      if constexpr (G::kWritable) setter = &detail::Trampoline<&G::Set>;
      AddProperty({std::move(name), !G::kInstance, &detail::Trampoline<&G::Get>, setter, G::Describe()},
                  callbackParams);
    } else {
      using G = detail::MethodGlue<Get, T>;
      static_assert(G::kArity == 0, "a getter takes no arguments");
      JSNative setter = nullptr;
      if constexpr (!std::is_null_pointer_v<decltype(Set)>) {
        using S = detail::MethodGlue<Set, T>;
        static_assert(S::kArity == 1, "a setter takes one argument");
        static_assert(S::kInstance == G::kInstance, "getter and setter must both be static or both not");
        setter = &detail::Trampoline<&S::Invoke>;
      }
      AddProperty({std::move(name), !G::kInstance, &detail::Trampoline<&G::Invoke>, setter,
                   Result<typename G::R>::Describe()},
                  callbackParams);
    }
    return *this;
  }
  // An instance property computed by free functions taking the object first: Get(const T&) -> V and,
  // optionally, Set(T&, V).
  template <auto Get, auto Set = nullptr>
  ClassBuilder& extensionProperty(std::string name, std::string doc) {
    return extensionProperty<Get, Set>(std::move(name), std::nullopt, std::move(doc));
  }
  template <auto Get, auto Set = nullptr>
  ClassBuilder& extensionProperty(std::string name, std::optional<Params> callbackParams = std::nullopt,
                                  std::string doc = {}) {
    Document(name, std::move(doc));
    using G = detail::ExtensionGlue<Get, T>;
    static_assert(G::kArity == 0, "a getter takes the object alone");
    JSNative setter = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(Set)>) {
      using S = detail::ExtensionGlue<Set, T>;
      static_assert(S::kArity == 1, "a setter takes the object and the value");
      setter = &detail::Trampoline<&S::Invoke>;
    }
    AddProperty(
        {std::move(name), false, &detail::Trampoline<&G::Invoke>, setter, Result<typename G::R>::Describe()},
        callbackParams);
    return *this;
  }
  // Every field a component declares (engine::DeclaresFields), as a property of the same name.
  ClassBuilder& fields() {
    static_assert(engine::DeclaresFields<T>, "this type declares no fields (kFields)");
    AddDeclaredFields(
        std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(T::kFields)>>>{});
    return *this;
  }
  // A field (or static variable) that scripts may read but not write.
  template <auto Field>
  ClassBuilder& readonly(std::string name, std::string doc = {}) {
    using G = detail::FieldGlue<Field, T>;
    Document(name, std::move(doc));
    AddProperty({std::move(name), !G::kInstance, &detail::Trampoline<&G::Get>, nullptr, G::Describe()});
    return *this;
  }
  // A static read-only value.
  template <class V>
  ClassBuilder& constant(std::string name, V value, std::string doc = {}) {
    Document(name, std::move(doc));
    d_->constants.push_back(
        {std::move(name),
         [value](JSContext* cx, JS::MutableHandleValue out) { Result<V>::To(cx, value, out); },
         Result<V>::Describe()});
    return *this;
  }

  // Element access by index and a `length`, for array-like types: Length(const T&) -> uint32_t,
  // Get(const T&, uint32_t) -> E, Set(T&, uint32_t, E). Indexes must be below the length.
  template <auto Length, auto Get, auto Set>
  ClassBuilder& indexer(std::string lengthDoc = {}) {
    Document("length", std::move(lengthDoc));
    using E = typename detail::FunctionTraits<decltype(Get)>::Result;
    d_->indexer = IndexerEntry{[](void* self) -> uint32_t { return Length(*static_cast<T*>(self)); },
                               [](JSContext* cx, void* self, uint32_t index, JS::MutableHandleValue out) {
                                 Result<E>::To(cx, Get(*static_cast<T*>(self), index), out);
                               },
                               [](JSContext* cx, void* self, uint32_t index, JS::HandleValue value) {
                                 typename Param<E>::Storage element = Param<E>::From(cx, value);
                                 Set(*static_cast<T*>(self), index, Param<E>::Pass(element));
                               },
                               Result<E>::Describe()};
    return *this;
  }

  // A short description of the type, for the typings.
  ClassBuilder& doc(std::string text) {
    Document("", std::move(text));
    return *this;
  }

  std::unique_ptr<TypeDescription> Finish() {
    MarkNullResults(*d_);
    return std::move(d_);
  }

 private:
  template <size_t... I>
  void AddDeclaredFields(std::index_sequence<I...>) {
    (AddDeclaredField<I>(), ...);
  }
  template <size_t I>
  void AddDeclaredField() {
    constexpr auto field = std::get<I>(T::kFields);
    if constexpr (engine::AccessorField<decltype(field)>) {
      using V = typename std::remove_cvref_t<decltype(field)>::Value;
      extensionProperty<&detail::GetDeclaredField<T, field.get, V>,
                        &detail::SetDeclaredField<T, field.set, V>>(field.name, std::nullopt, field.doc);
    } else {
      property<field.member>(field.name, std::nullopt, field.doc);
    }
  }
  // Overloads share one doc: a second text for a member is a mistake in the declarations.
  void Document(const std::string& member, std::string text) {
    if (text.empty()) return;
    auto [it, added] = d_->docs.try_emplace(member, std::move(text));
    if (!added)
      throw std::logic_error(d_->fullName + (member.empty() ? "" : "." + member) + " is documented twice");
  }
  template <class G>
  void AddOverload(MethodEntry& entry, Args args) {
    if (entry.overloads.empty()) entry.single = &detail::Trampoline<&G::Invoke>;
    Overload overload{G::kArity, &G::Matches, &G::Invoke, G::Describe(), {}};
    if (args.size() != 0) {
      if (args.size() != G::kArity)
        throw std::logic_error(d_->fullName + "." + entry.name + ": " + std::to_string(args.size()) +
                               " parameter names for " + std::to_string(G::kArity) + " parameters");
      for (const Arg& arg : args) {
        TypeRef& type = overload.signature.params[overload.signature.names.size()];
        if (arg.IsNotNull() && type.kind == TypeRef::Kind::Nullable) type = TypeRef(type.args.at(0));
        if (arg.CallbackParams())
          arg.CallbackParams()->NameCallback(type, d_->fullName + "." + entry.name + " " + arg.Name());
        overload.signature.names.push_back(arg.Name());
        if (arg.Default()) {
          overload.defaults.push_back(arg.Default());
        } else if (!overload.defaults.empty()) {
          throw std::logic_error(d_->fullName + "." + entry.name + ": the parameter " + arg.Name() +
                                 " follows one with a default and has none");
        }
      }
      overload.signature.required = G::kArity - overload.defaults.size();
    }
    entry.overloads.push_back(std::move(overload));
  }
  MethodEntry& Method(std::string name, bool isStatic) {
    for (auto& m : d_->methods)
      if (m.name == name && m.isStatic == isStatic) return m;
    d_->methods.push_back(MethodEntry{std::move(name), isStatic, nullptr, {}});
    return d_->methods.back();
  }
  void AddProperty(PropertyEntry property, const std::optional<Params>& callbackParams = std::nullopt) {
    if (callbackParams) callbackParams->NameCallback(property.type, d_->fullName + "." + property.name);
    for (const auto& p : d_->properties)
      if (p.name == property.name && p.isStatic == property.isStatic)
        throw std::logic_error("property " + property.name + " of " + d_->fullName + " is declared twice");
    d_->properties.push_back(std::move(property));
  }

  std::unique_ptr<TypeDescription> d_;
};

// Adds T to the registry under its full name; `bind(ClassBuilder<T>&)` runs the first time the type
// is needed.
template <class T, class Bind>
void AddType(TypeRegistry& registry, std::string fullName, Bind bind) {
  static_assert(std::is_same_v<T, std::remove_cv_t<T>>);
  std::string name = fullName;
  registry.Add(std::move(name), kTypeInfo<T>, [fullName = std::move(fullName), bind] {
    ClassBuilder<T> builder(fullName);
    bind(builder);
    return builder.Finish();
  });
}

}  // namespace keelson::js
