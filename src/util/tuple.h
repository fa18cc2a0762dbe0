#pragma once
// Immutable two- and three-element tuples with value equality, a hash and a text form.
//
// Tuple<T1, T2> and Tuple<T1, T2, T3> are the tuples; Tuple<> is the static class with Create. An
// element can be null when its type can (std::optional, smart or raw pointers, std::nullptr_t): a null
// element is left out of the hash and formats as empty text. Elements compare with their own ==, so
// pointers compare by identity.
#include <charconv>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/engine_object.h"

namespace Keelson {

namespace TupleDetail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSmartPointer : std::false_type {};
template <class T>
struct IsSmartPointer<std::shared_ptr<T>> : std::true_type {};
template <class T, class D>
struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type {};

template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;

template <class T>
concept Nullable =
    std::is_null_pointer_v<T> || IsOptional<T>::value || std::is_pointer_v<T> || IsSmartPointer<T>::value;

template <class T>
bool IsNull(const T& item) {
  if constexpr (std::is_null_pointer_v<T>)
    return true;
  else if constexpr (IsOptional<T>::value)
    return !item.has_value();
  else if constexpr (Nullable<T>)
    return item == nullptr;
  else
    return false;
}

template <class T>
std::string FormatItem(const T& item) {
  if constexpr (Nullable<T>) {
    if (IsNull(item)) return {};
  }
  if constexpr (std::is_null_pointer_v<T>) {
    return {};
  } else if constexpr (StringLike<T>) {
    return std::string(std::string_view(item));
  } else if constexpr (Nullable<T>) {
    return FormatItem(*item);
  } else if constexpr (std::is_same_v<T, bool>) {
    return item ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, item).ptr;  // shortest form that reads back
    return std::string(text, end);
  } else if constexpr (requires {
                         { item.ToString() } -> std::convertible_to<std::string>;
                       }) {
    return item.ToString();
  } else if constexpr (requires(std::ostream & out) { out << item; }) {
    std::ostringstream out;
    out << item;
    return out.str();
  } else {
    return keelson::engine::SimpleTypeName(typeid(T));
  }
}

template <class T>
size_t HashItem(const T& item) {
  if constexpr (IsOptional<T>::value)
    return std::hash<typename T::value_type>{}(*item);
  else
    return std::hash<T>{}(item);
}

// Composite formatting: "{n}" is the n-th argument, "{{" and "}}" are literal braces.
std::string Format(std::string_view format, const std::vector<std::string>& arguments);

}  // namespace TupleDetail

template <class... T>
class Tuple {
  static_assert(sizeof...(T) == 2 || sizeof...(T) == 3, "a tuple has two or three elements");

 public:
  explicit Tuple(T... items) : items_(std::move(items)...) {}

  const auto& Item1() const { return std::get<0>(items_); }
  const auto& Item2() const { return std::get<1>(items_); }
  const auto& Item3() const requires(sizeof...(T) == 3) { return std::get<2>(items_); }

  // Element by element, in order; later elements are compared only while the earlier ones matched.
  bool Equals(const Tuple& other) const { return EqualItems(other, std::index_sequence_for<T...>{}); }
  friend bool operator==(const Tuple& a, const Tuple& b) { return a.Equals(b); }

  // h = hash(Item1); h = hash(Item2) ^ (h << 3); h = hash(Item3) ^ (h << 6); null elements skipped.
  size_t GetHashCode() const { return HashItems(std::index_sequence_for<T...>{}); }

  std::string ToString() const { return ToString(std::nullopt); }
  // format uses {0}, {1} and {2} for the elements; null gives "{0},{1}" or "{0},{1},{2}".
  std::string ToString(const std::optional<std::string>& format) const {
    const std::vector<std::string> arguments = std::apply(
        [](const auto&... item) { return std::vector<std::string>{TupleDetail::FormatItem(item)...}; },
        items_);
    const char* defaultFormat = sizeof...(T) == 2 ? "{0},{1}" : "{0},{1},{2}";
    return TupleDetail::Format(format ? std::string_view(*format) : defaultFormat, arguments);
  }

 private:
  template <size_t... I>
  bool EqualItems(const Tuple& other, std::index_sequence<I...>) const {
    return ((std::get<I>(items_) == std::get<I>(other.items_)) && ...);
  }

  template <size_t... I>
  size_t HashItems(std::index_sequence<I...>) const {
    size_t h = 0;
    const auto mix = [&h](const auto& item, size_t shift) {
      if (!TupleDetail::IsNull(item)) h = TupleDetail::HashItem(item) ^ (h << shift);
    };
    (mix(std::get<I>(items_), 3 * I), ...);
    return h;
  }

  std::tuple<T...> items_;
};

template <>
class Tuple<> {
 public:
  Tuple() = delete;

  template <class T1, class T2>
  static Tuple<T1, T2> Create(T1 item1, T2 item2) {
    return Tuple<T1, T2>(std::move(item1), std::move(item2));
  }
  template <class T1, class T2, class T3>
  static Tuple<T1, T2, T3> Create(T1 item1, T2 item2, T3 item3) {
    return Tuple<T1, T2, T3>(std::move(item1), std::move(item2), std::move(item3));
  }
};

}  // namespace Keelson

template <class... T>
struct std::hash<Keelson::Tuple<T...>> {
  size_t operator()(const Keelson::Tuple<T...>& tuple) const { return tuple.GetHashCode(); }
};
