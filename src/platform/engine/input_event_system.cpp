/*
 * Keeps the live systems in construction order: the constructor appends and the destructor erases,
 * so when the front one is destroyed the next oldest becomes current.
 */
#include "platform/engine/input_event_system.h"

#include <algorithm>
#include <vector>

#include "platform/engine/scene_object.h"

namespace keelson::engine {
namespace {

std::vector<InputEventSystem*>& LiveSystems() {
  static std::vector<InputEventSystem*> systems;
  return systems;
}

}  // namespace

InputEventSystem::InputEventSystem() { LiveSystems().push_back(this); }

InputEventSystem::~InputEventSystem() { std::erase(LiveSystems(), this); }

InputEventSystem* InputEventSystem::Current() {
  const auto& systems = LiveSystems();
  return systems.empty() ? nullptr : systems.front();
}

// Only the front system is asked, so a disabled one holds the gate shut even while a later one is
// enabled.
bool InputEventSystem::PointerInputOn() {
  InputEventSystem* system = Current();
  if (!system) return true;
  if (!system->IsActiveAndEnabled()) return false;
  const StandardInputModule* module = system->Owner().GetComponent<StandardInputModule>();
  return module && module->IsActiveAndEnabled();
}

}  // namespace keelson::engine
