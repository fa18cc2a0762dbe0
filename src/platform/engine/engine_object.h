#pragma once
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/handle.h"

namespace keelson::engine {

// Base of everything a weak handle can name.
class EngineObject {
 public:
  EngineObject() : id_(HandleTable::Register(this)) {}
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;
  virtual ~EngineObject() { HandleTable::Release(id_); }

  HandleId Id() const { return id_; }

 private:
  HandleId id_;
};

// The typed weak handle of an engine object.
template <class T>
requires std::is_base_of_v<EngineObject, T> Handle<T> HandleOf(const T& object) {
  return Handle<T>(object.Id());
}

// The class name without namespace ("TService" for Keelson::TService).
std::string SimpleTypeName(const std::type_info& type);
template <class T>
std::string SimpleTypeName() {
  return SimpleTypeName(typeid(T));
}

}  // namespace keelson::engine
