#pragma once
// Weak handles. Every scene object and component has a slot in one process-wide table; a handle is the
// slot index with the slot's generation at the time. Destroying the object bumps the generation, so
// every handle to it reads as null from then on, and a reused slot never answers an old handle.
// Main thread only.
#include <cstdint>
#include <type_traits>
#include <vector>

namespace keelson::engine {

class EngineObject;

struct HandleId {
  uint32_t index = 0;  // 0 is never a live slot
  uint32_t generation = 0;
  friend bool operator==(HandleId, HandleId) = default;
};

class HandleTable {
 public:
  static HandleId Register(EngineObject* object);
  static void Release(HandleId id);
  static EngineObject* Resolve(HandleId id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size()) return nullptr;
    const Slot& s = slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }

 private:
  struct Slot {
    EngineObject* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
  };
  static std::vector<Slot>& Slots();
};

template <class T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(HandleId id) : id_(id) {}
  template <class U>
  Handle(const Handle<U>& other) : id_(other.Id()) {
    static_assert(std::is_base_of_v<T, U>, "a handle converts only to a base type");
  }

  T* Get() const { return static_cast<T*>(HandleTable::Resolve(id_)); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  HandleId Id() const { return id_; }
  friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }

 private:
  HandleId id_;
};

}  // namespace keelson::engine
