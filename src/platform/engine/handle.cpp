/*
 * Keeps the slot table behind weak handles and shortens type names. Freed slots form a linked list
 * through nextFree and are reused before the table grows.
 */
#include "platform/engine/handle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/engine/engine_object.h"

namespace keelson::engine {

std::vector<HandleTable::Slot>& HandleTable::Slots() {
  static std::vector<Slot> slots(1);  // slot 0: the null handle
  return slots;
}

HandleId HandleTable::Register(EngineObject* object) {
  auto& slots = Slots();
  // Slot 0 holds the head of the free list; 0 there means that no slot is free.
  uint32_t index = slots[0].nextFree;
  if (index == 0) {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  } else {
    slots[0].nextFree = slots[index].nextFree;
  }
  slots[index].object = object;
  return {index, slots[index].generation};
}

void HandleTable::Release(HandleId id) {
  auto& slots = Slots();
  // A null or stale id stops here, so releasing twice cannot link one slot into the free list
  // twice.
  if (Resolve(id) == nullptr) return;
  Slot& s = slots[id.index];
  s.object = nullptr;
  ++s.generation;
  s.nextFree = slots[0].nextFree;
  slots[0].nextFree = id.index;
}

std::string SimpleTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                  &std::free);
  std::string name = status == 0 && out ? out.get() : type.name();
  // Strip namespaces but keep template arguments whole: cut at the last "::" outside angle brackets.
  int depth = 0;
  size_t start = 0;
  // For "a::B<c::D>" the first "::" sets start to 3 and the one inside the brackets is ignored,
  // giving "B<c::D>".
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    else if (name[i] == '>') --depth;
    else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

}  // namespace keelson::engine
