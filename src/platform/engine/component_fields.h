#pragma once
// A component's fields, declared once: scene descriptions read them by name and scripts see them as
// properties, from the same declaration.
//
//   class Sail : public engine::Component {
//    public:
//     float angle = 0;
//     engine::Handle<engine::Transform> sheet;
//     static constexpr auto kFields =
//         engine::Fields(engine::Field("angle", &Sail::angle, "Degrees from the hull's axis"),
//                        engine::Field("sheet", &Sail::sheet));
//   };
//
// The content system's ComponentRegistry::Register<Sail> takes them for descriptions, and a class
// builder's fields() for scripts; methods are declared in the bindings beside that call.
#include <tuple>

namespace keelson::engine {

template <class T, class V>
struct FieldDeclaration {
  const char* name;
  V T::*member;
  const char* doc;  // for the typings; "" when the name says it all
};

template <class T, class V>
constexpr FieldDeclaration<T, V> Field(const char* name, V T::*member, const char* doc = "") {
  return {name, member, doc};
}

template <class... F>
constexpr std::tuple<F...> Fields(F... fields) {
  return {fields...};
}

template <class T>
concept DeclaresFields = requires { std::tuple_size<std::remove_cvref_t<decltype(T::kFields)>>::value; };

}  // namespace keelson::engine
