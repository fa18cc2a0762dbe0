#pragma once
// A component's fields, declared once: scene descriptions read them by name and scripts see them as
// properties, from the same declaration.
//
//   class Sail : public engine::Component {
//    public:
//     float angle = 0;
//     engine::Handle<engine::Transform> sheet;
//     float Reef() const;
//     void SetReef(float reef);
//     static constexpr auto kFields =
//         engine::Fields(engine::Field("angle", &Sail::angle, "Degrees from the hull's axis"),
//                        engine::Field("sheet", &Sail::sheet),
//                        engine::Field("reef", &Sail::Reef, &Sail::SetReef, "The share of sail taken in"));
//   };
//
// A field is a data member, or a getter and a setter for one that does more than hold a value. A
// setter refuses a value out of its range with std::out_of_range: scripts see a RangeError naming the
// field, descriptions an error naming the component and field.
//
// The content system's ComponentRegistry::Register<Sail> takes them for descriptions, and a class
// builder's fields() for scripts; methods are declared in the bindings beside that call.
#include <tuple>
#include <type_traits>

namespace keelson::engine {

template <class T, class V>
struct FieldDeclaration {
  const char* name;
  V T::*member;
  const char* doc;  // for the typings; "" when the name says it all
};

template <class T, class R, class P>
struct AccessorDeclaration {
  using Value = std::remove_cvref_t<R>;
  static_assert(std::is_same_v<Value, std::remove_cvref_t<P>>, "the getter and the setter take one type");
  const char* name;
  R (T::*get)() const;
  void (T::*set)(P);
  const char* doc;
};

template <class T, class V>
constexpr FieldDeclaration<T, V> Field(const char* name, V T::*member, const char* doc = "") {
  return {name, member, doc};
}

template <class T, class R, class P>
constexpr AccessorDeclaration<T, R, P> Field(const char* name, R (T::*get)() const, void (T::*set)(P),
                                             const char* doc = "") {
  return {name, get, set, doc};
}

template <class... F>
constexpr std::tuple<F...> Fields(F... fields) {
  return {fields...};
}

template <class T>
concept DeclaresFields = requires { std::tuple_size<std::remove_cvref_t<decltype(T::kFields)>>::value; };

// Whether a field declaration is a getter and a setter rather than a data member.
template <class D>
concept AccessorField = requires(D d) {
  d.get;
};

}  // namespace keelson::engine
