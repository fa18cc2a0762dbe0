#pragma once
// Components by type name, for scenes and templates built from descriptions. Each subsystem registers
// its own components once, at start-up, before any description is built; fields come from the
// component's own declaration (component_fields.h), or are named here:
//   ComponentRegistry::Global().Register<BoatController>("BoatController")
//       .Field("transSail", &BoatController::transSail)
//       .Field("heading", &BoatController::Heading, &BoatController::SetHeading);
// A field's C++ type decides how its JSON value is read (FieldReader below): numbers, booleans,
// strings, vectors and colours as arrays, Handle<SceneObject>, Handle<Transform> and
// Handle<SomeComponent> from {"ref": ID}, std::shared_ptr<SomeAsset> (or the engine view an asset
// implements, as std::shared_ptr<const engine::Sprite>) from {"asset": ADDRESS}, std::vector of any of
// these. Each kind is also written back (Write) in the form it is read, for saving a scene: an
// object by the id the saver gives it, an asset by the reference it was loaded by; an empty handle or
// asset writes null, which a saver leaves out (the field keeps its default).
// Main thread only.
#include <charconv>
#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/assets/content_error.h"
#include "platform/assets/printable.h"
#include "platform/assets/scene_description.h"
#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"

namespace keelson::assets {

// What a field value may refer to while a description is built.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // The object with this id in the same description; throws ContentError when there is none.
  virtual engine::SceneObject& Object(std::string_view id) const = 0;
  // The asset loaded for this reference; throws ContentError when there is none.
  virtual std::shared_ptr<Asset> AssetAt(std::string_view address, std::optional<AssetType> type) const = 0;
};

// What a saved field value refers to.
class FieldWriteContext {
 public:
  virtual ~FieldWriteContext() = default;
  // The id the saved description gives this object; throws ContentError when it has none there.
  virtual std::string IdOf(const engine::SceneObject& object) const = 0;
  // The reference the asset was loaded by; throws ContentError for an asset no reference loaded.
  virtual AssetReference ReferenceOf(const std::shared_ptr<Asset>& asset) const = 0;
};

template <class V, class = void>
struct FieldReader;

namespace detail {
[[noreturn]] inline void WrongField(const std::string& wanted, const nlohmann::json& value) {
  throw ContentError(std::string("wants ") + wanted + ", not " + Printable(value.dump()));
}
// A number that a float holds: beyond its range it would become infinity.
inline bool IsFloat(const nlohmann::json& value) {
  return value.is_number() && std::abs(value.get<double>()) <= std::numeric_limits<float>::max();
}
inline float Number(const nlohmann::json& value) {
  if (!IsFloat(value)) WrongField("a number within float range", value);
  return value.get<float>();
}
inline const nlohmann::json& Floats(const nlohmann::json& value, size_t minimum, size_t maximum,
                                    const std::string& wanted) {
  if (!value.is_array() || value.size() < minimum || value.size() > maximum) WrongField(wanted, value);
  for (const auto& v : value)
    if (!IsFloat(v)) WrongField(wanted, value);
  return value;
}
// The shortest decimal that reads back as the same float (0.3, not 0.30000001192092896).
inline nlohmann::json FloatJson(float v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  double shortest = 0;
  std::from_chars(text, end, shortest);
  return shortest;
}
inline nlohmann::json Reference(const engine::SceneObject* object, const FieldWriteContext& context) {
  if (!object) return nullptr;
  return {{"ref", context.IdOf(*object)}};
}
inline engine::SceneObject& Referenced(const nlohmann::json& value, const FieldContext& context) {
  if (!value.is_object() || !value.contains("ref")) WrongField("a reference {\"ref\": ID}", value);
  return context.Object(value["ref"].get<std::string>());
}
}  // namespace detail

template <>
struct FieldReader<bool> {
  static std::string Form() { return "true or false"; }
  static bool Read(const nlohmann::json& value, const FieldContext&) {
    if (!value.is_boolean()) detail::WrongField(Form(), value);
    return value.get<bool>();
  }
  static nlohmann::json Write(bool v, const FieldWriteContext&) { return v; }
};

template <class V>
struct FieldReader<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
  static std::string Form() { return "an integer"; }
  static V Read(const nlohmann::json& value, const FieldContext&) {
    if (!value.is_number_integer()) detail::WrongField(Form(), value);
    return value.get<V>();
  }
  static nlohmann::json Write(V v, const FieldWriteContext&) { return v; }
};

template <class V>
struct FieldReader<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static std::string Form() { return "a number"; }
  static V Read(const nlohmann::json& value, const FieldContext&) {
    if (!value.is_number()) detail::WrongField(Form(), value);
    if (sizeof(V) == sizeof(float) && !detail::IsFloat(value))
      detail::WrongField("a number within float range", value);
    return value.get<V>();
  }
  static nlohmann::json Write(V v, const FieldWriteContext&) {
    if constexpr (sizeof(V) == sizeof(float)) return detail::FloatJson(v);
    return v;
  }
};

template <class V>
struct FieldReader<V, std::enable_if_t<std::is_enum_v<V>>> {
  static std::string Form() { return "an integer"; }
  static V Read(const nlohmann::json& value, const FieldContext&) {
    if (!value.is_number_integer()) detail::WrongField(Form(), value);
    return static_cast<V>(value.get<std::underlying_type_t<V>>());
  }
  static nlohmann::json Write(V v, const FieldWriteContext&) { return static_cast<std::underlying_type_t<V>>(v); }
};

template <>
struct FieldReader<std::string> {
  static std::string Form() { return "a string"; }
  static std::string Read(const nlohmann::json& value, const FieldContext&) {
    if (!value.is_string()) detail::WrongField(Form(), value);
    return value.get<std::string>();
  }
  static nlohmann::json Write(const std::string& v, const FieldWriteContext&) { return v; }
};

template <>
struct FieldReader<engine::Vector2> {
  static std::string Form() { return "[x, y]"; }
  static engine::Vector2 Read(const nlohmann::json& value, const FieldContext&) {
    const auto& v = detail::Floats(value, 2, 2, Form());
    return {v[0].get<float>(), v[1].get<float>()};
  }
  static nlohmann::json Write(engine::Vector2 v, const FieldWriteContext&) {
    return {detail::FloatJson(v.x), detail::FloatJson(v.y)};
  }
};

template <>
struct FieldReader<engine::Vector3> {
  static std::string Form() { return "[x, y, z]"; }
  static engine::Vector3 Read(const nlohmann::json& value, const FieldContext&) {
    const auto& v = detail::Floats(value, 3, 3, Form());
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }
  static nlohmann::json Write(engine::Vector3 v, const FieldWriteContext&) {
    return {detail::FloatJson(v.x), detail::FloatJson(v.y), detail::FloatJson(v.z)};
  }
};

template <>
struct FieldReader<engine::Vector4> {
  static std::string Form() { return "[x, y, z, w]"; }
  static engine::Vector4 Read(const nlohmann::json& value, const FieldContext&) {
    const auto& v = detail::Floats(value, 4, 4, Form());
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
  }
  static nlohmann::json Write(engine::Vector4 v, const FieldWriteContext&) {
    return {detail::FloatJson(v.x), detail::FloatJson(v.y), detail::FloatJson(v.z), detail::FloatJson(v.w)};
  }
};

template <>
struct FieldReader<engine::Color> {
  static std::string Form() { return "[r, g, b] or [r, g, b, a]"; }
  static engine::Color Read(const nlohmann::json& value, const FieldContext&) {
    const auto& v = detail::Floats(value, 3, 4, Form());
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
            v.size() == 4 ? v[3].get<float>() : 1.0f};
  }
  static nlohmann::json Write(engine::Color c, const FieldWriteContext&) {
    return {detail::FloatJson(c.r), detail::FloatJson(c.g), detail::FloatJson(c.b), detail::FloatJson(c.a)};
  }
};

template <>
struct FieldReader<engine::Quaternion> {
  static std::string Form() { return "[x, y, z] in Euler degrees"; }
  static engine::Quaternion Read(const nlohmann::json& value, const FieldContext& context) {
    return engine::Quaternion::FromEuler(FieldReader<engine::Vector3>::Read(value, context));
  }
  static nlohmann::json Write(engine::Quaternion q, const FieldWriteContext& context) {
    return FieldReader<engine::Vector3>::Write(q.ToEuler(), context);
  }
};

template <>
struct FieldReader<engine::Handle<engine::SceneObject>> {
  static std::string Form() { return "{\"ref\": ID}"; }
  static engine::Handle<engine::SceneObject> Read(const nlohmann::json& value, const FieldContext& context) {
    return detail::Referenced(value, context).GetHandle();
  }
  static nlohmann::json Write(const engine::Handle<engine::SceneObject>& h, const FieldWriteContext& context) {
    return detail::Reference(h.Get(), context);
  }
};

// The referenced object's transform.
template <>
struct FieldReader<engine::Handle<engine::Transform>> {
  static std::string Form() { return "{\"ref\": ID} of an object, for its transform"; }
  static engine::Handle<engine::Transform> Read(const nlohmann::json& value, const FieldContext& context) {
    return engine::HandleOf(detail::Referenced(value, context).GetTransform());
  }
  static nlohmann::json Write(const engine::Handle<engine::Transform>& h, const FieldWriteContext& context) {
    return detail::Reference(h ? &h->Owner() : nullptr, context);
  }
};

// A component of the referenced object: the first of type C on it.
template <class C>
struct FieldReader<engine::Handle<C>, std::enable_if_t<std::is_base_of_v<engine::Component, C>>> {
  static std::string Form() { return "{\"ref\": ID} of an object with a " + engine::SimpleTypeName<C>(); }
  static engine::Handle<C> Read(const nlohmann::json& value, const FieldContext& context) {
    engine::SceneObject& object = detail::Referenced(value, context);
    C* component = object.GetComponent<C>();
    if (!component)
      throw ContentError("refers to '" + object.Name() + "', which has no " + engine::SimpleTypeName<C>());
    return engine::HandleOf(*component);
  }
  static nlohmann::json Write(const engine::Handle<C>& h, const FieldWriteContext& context) {
    return detail::Reference(h ? &h->Owner() : nullptr, context);
  }
};

template <class A>
struct FieldReader<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
  static std::string Form() {
    const std::string type(AssetTypeName(A::kType));
    const bool vowel = std::string_view("aeiou").find(type.front()) != std::string_view::npos;
    return std::string("{\"asset\": ADDRESS} of ") + (vowel ? "an " : "a ") + type;
  }
  static std::shared_ptr<A> Read(const nlohmann::json& value, const FieldContext& context) {
    if (!value.is_object() || !value.contains("asset"))
      detail::WrongField("an asset reference {\"asset\": ADDRESS}", value);
    std::optional<AssetType> type;
    if (value.contains("type")) type = ParseAssetType(value["type"].get<std::string>());
    auto asset = context.AssetAt(value["asset"].get<std::string>(), type);
    auto typed = std::dynamic_pointer_cast<A>(asset);
    if (!typed)
      throw ContentError("wants a " + std::string(AssetTypeName(A::kType)) + " but '" +
                         value["asset"].get<std::string>() + "' was loaded as " +
                         std::string(AssetTypeName(asset->Type())) + "; give the reference \"type\": \"" +
                         std::string(AssetTypeName(A::kType)) + "\"");
    return typed;
  }
  static nlohmann::json Write(const std::shared_ptr<A>& asset, const FieldWriteContext& context) {
    if (!asset) return nullptr;
    const AssetReference reference = context.ReferenceOf(asset);
    nlohmann::json value = {{"asset", reference.address}};
    if (reference.type) value["type"] = std::string(AssetTypeName(*reference.type));
    return value;
  }
};

// The asset that implements an engine view: a renderer's sprite, an audio source's clip.
template <class View>
struct AssetImplementing;
template <>
struct AssetImplementing<engine::Sprite> {
  using type = Sprite;
};
template <>
struct AssetImplementing<engine::AudioSamples> {
  using type = AudioClip;
};

template <class View>
struct FieldReader<std::shared_ptr<const View>, std::void_t<typename AssetImplementing<View>::type>> {
  using AssetReader = FieldReader<std::shared_ptr<typename AssetImplementing<View>::type>>;
  static std::string Form() { return AssetReader::Form(); }
  static std::shared_ptr<const View> Read(const nlohmann::json& value, const FieldContext& context) {
    return AssetReader::Read(value, context);
  }
  static nlohmann::json Write(const std::shared_ptr<const View>& view, const FieldWriteContext& context) {
    if (!view) return nullptr;
    using A = typename AssetImplementing<View>::type;
    const auto* asset = dynamic_cast<const A*>(view.get());
    if (!asset) throw ContentError("holds a " + std::string(AssetTypeName(A::kType)) + " that is not a loaded asset");
    return FieldReader<std::shared_ptr<A>>::Write(std::const_pointer_cast<A>(std::shared_ptr<const A>(view, asset)),
                                                  context);
  }
};

template <class V>
struct FieldReader<std::vector<V>> {
  static std::string Form() { return "an array of " + FieldReader<V>::Form(); }
  static std::vector<V> Read(const nlohmann::json& value, const FieldContext& context) {
    if (!value.is_array()) detail::WrongField("an array", value);
    std::vector<V> items;
    for (const auto& item : value) items.push_back(FieldReader<V>::Read(item, context));
    return items;
  }
  // An empty item cannot be written: the list would read back shorter.
  static nlohmann::json Write(const std::vector<V>& items, const FieldWriteContext& context) {
    nlohmann::json values = nlohmann::json::array();
    for (const auto& item : items) {
      values.push_back(FieldReader<V>::Write(item, context));
      if (values.back().is_null()) throw ContentError("holds an empty item at " + std::to_string(values.size() - 1));
    }
    return values;
  }
};

class ComponentType {
 public:
  using Factory = std::function<engine::Component&(engine::SceneObject&)>;
  using Setter = std::function<void(engine::Component&, const nlohmann::json&, const FieldContext&)>;
  using Getter = std::function<nlohmann::json(const engine::Component&, const FieldWriteContext&)>;

  ComponentType(std::string name, Factory factory, std::type_index type)
      : name_(std::move(name)), factory_(std::move(factory)), type_(type) {}
  const std::string& Name() const { return name_; }
  // Whether the component is of exactly this type.
  bool Makes(const engine::Component& component) const { return std::type_index(typeid(component)) == type_; }
  engine::Component& AddTo(engine::SceneObject& object) const { return factory_(object); }
  // Throws ContentError naming the field for an unknown field or a value of the wrong kind.
  void SetField(engine::Component& component, const std::string& field, const nlohmann::json& value,
                const FieldContext& context) const;
  // The field's value as a description holds it; null for an empty reference. Throws ContentError
  // naming the field when the value cannot be written.
  nlohmann::json GetField(const engine::Component& component, const std::string& field,
                          const FieldWriteContext& context) const;
  // `form` says what JSON value the field takes, for readers of the docs.
  void AddField(std::string name, std::string form, Setter setter, Getter getter) {
    fields_[std::move(name)] = {std::move(form), std::move(setter), std::move(getter)};
  }
  // Every field's name, by name.
  std::vector<std::string> FieldNames() const;
  bool HasField(std::string_view field) const { return fields_.find(field) != fields_.end(); }
  // Each field's name and form, by name.
  std::vector<std::pair<std::string, std::string>> FieldForms() const;

 private:
  struct FieldEntry {
    std::string form;
    Setter setter;
    Getter getter;
  };
  std::string name_;
  Factory factory_;
  std::type_index type_;
  std::map<std::string, FieldEntry, std::less<>> fields_;
};

template <class T>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentType& type) : type_(type) {}

  // A member of T or of a base of T.
  template <class V, class B>
  requires std::derived_from<T, B> ComponentTypeBuilder& Field(std::string name, V B::*member) {
    type_.AddField(std::move(name), FieldReader<V>::Form(),
                   [member](engine::Component& c, const nlohmann::json& value, const FieldContext& context) {
                     static_cast<T&>(c).*member = FieldReader<V>::Read(value, context);
                   },
                   [member](const engine::Component& c, const FieldWriteContext& context) {
                     return FieldReader<V>::Write(static_cast<const T&>(c).*member, context);
                   });
    return *this;
  }
  // A getter and a setter of T or of a base of T; a setter's std::out_of_range refuses the value.
  template <class B, class R, class P>
  requires std::derived_from<T, B> ComponentTypeBuilder& Field(std::string name, R (B::*get)() const,
                                                               void (B::*set)(P)) {
    using V = std::remove_cvref_t<P>;
    type_.AddField(std::move(name), FieldReader<V>::Form(),
                   [set](engine::Component& c, const nlohmann::json& value, const FieldContext& context) {
                     V read = FieldReader<V>::Read(value, context);
                     try {
                       (static_cast<T&>(c).*set)(std::move(read));
                     } catch (const std::out_of_range& e) {
                       throw ContentError(std::string("is refused: ") + e.what());
                     }
                   },
                   [get](const engine::Component& c, const FieldWriteContext& context) {
                     return FieldReader<V>::Write((static_cast<const T&>(c).*get)(), context);
                   });
    return *this;
  }
  // A field as the component declares it (engine::Field).
  template <class D>
  ComponentTypeBuilder& Declared(const D& field) {
    if constexpr (engine::AccessorField<D>) {
      return Field(field.name, field.get, field.set);
    } else {
      return Field(field.name, field.member);
    }
  }

 private:
  ComponentType& type_;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Global();

  // Registering a name again replaces its type (a test may do so); the fields start as the
  // component declares them (engine::DeclaresFields), or empty.
  template <class T>
  requires std::derived_from<T, engine::Component> && std::default_initializable<T> ComponentTypeBuilder<T>
  Register(std::string name) {
    auto type = std::make_unique<ComponentType>(
        name, [](engine::SceneObject& object) -> engine::Component& { return object.AddComponent<T>(); },
        std::type_index(typeid(T)));
    ComponentType& ref = *type;
    types_[std::move(name)] = std::move(type);
    ComponentTypeBuilder<T> builder(ref);
    if constexpr (engine::DeclaresFields<T>)
      std::apply([&](const auto&... field) { (builder.Declared(field), ...); }, T::kFields);
    return builder;
  }
  const ComponentType* Find(std::string_view name) const;
  // The type a component was registered as (the first by name when several names make it), or null.
  const ComponentType* TypeOf(const engine::Component& component) const;
  // Every registered type, by name.
  std::vector<const ComponentType*> Types() const;

 private:
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> types_;
};

}  // namespace keelson::assets
