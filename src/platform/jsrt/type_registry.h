#pragma once
// The script-visible types of one environment: for each, its full name ("Keelson.CircularBuffer",
// "SceneSingleton<TService>") and a loader that builds its binding description the first time the
// type is needed. Adding a type loads nothing. Every registry starts with the runtime's own types,
// ByteArray and StringArray.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine_object.h"

namespace keelson::js {

struct TypeDescription;

// The identity of a native type; one constant per type (kTypeInfo<T>).
struct TypeInfo {
  const std::type_info* cppType;
  // For engine objects, which scripts hold by weak handle: the object as this type. Null otherwise.
  void* (*fromEngineObject)(engine::EngineObject*);
};

namespace detail {
template <class T>
void* FromEngineObject(engine::EngineObject* object) {
  return static_cast<T*>(object);
}

template <class T>
constexpr auto EngineCastOf() -> void* (*)(engine::EngineObject*) {
  if constexpr (std::is_base_of_v<engine::EngineObject, T>) {
    return &FromEngineObject<T>;
  } else {
    return nullptr;
  }
}
}  // namespace detail

template <class T>
inline constexpr TypeInfo kTypeInfo = {&typeid(T), detail::EngineCastOf<T>()};

// A full name's parts: "Keelson.TService" -> {"Keelson", "TService"}; dots inside angle brackets
// belong to the part ("SceneSingleton<Keelson.TService>" is one part).
std::vector<std::string> SplitTypeName(const std::string& fullName);

class TypeRegistry {
 public:
  using DescriptionLoader = std::function<std::unique_ptr<TypeDescription>()>;
  struct Entry {
    std::string fullName;
    const TypeInfo* type;
  };
  using Alias = Entry;

  TypeRegistry();
  ~TypeRegistry();
  TypeRegistry(const TypeRegistry&) = delete;
  TypeRegistry& operator=(const TypeRegistry&) = delete;

  // Throws when the name or the type is already registered.
  void Add(std::string fullName, const TypeInfo& type, DescriptionLoader loader);

  // Another full name for a registered type, kept for scripts written against it: both reach the
  // same constructor. Throws when the name is taken or the type is not registered.
  void AddAlias(std::string fullName, const TypeInfo& type);

  const std::vector<Entry>& Entries() const { return entries_; }
  const std::vector<Alias>& Aliases() const { return aliases_; }
  const Entry* Find(const TypeInfo& type) const;
  const Entry* Find(const std::type_info& cppType) const;
  // Runs the type's loader the first time. Throws when the type is not registered.
  const TypeDescription& Describe(const TypeInfo& type) const;

 private:
  struct Slot {
    size_t entry;
    DescriptionLoader loader;
    mutable std::unique_ptr<TypeDescription> description;
  };
  std::vector<Entry> entries_;
  std::vector<Alias> aliases_;
  std::unordered_map<const TypeInfo*, Slot> slots_;
  std::unordered_map<std::type_index, const TypeInfo*> byCppType_;
  std::unordered_map<std::string, const TypeInfo*> byName_;
};

}  // namespace keelson::js
