/*
 * Finds registered component types by name and sets their fields from JSON through the setters
 * stored at registration.
 */
#include "platform/assets/component_registry.h"

namespace keelson::assets {

ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry registry;
  return registry;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

void ComponentType::SetField(engine::Component& component, const std::string& field,
                             const nlohmann::json& value, const FieldContext& context) const {
  auto it = setters_.find(field);
  if (it == setters_.end()) throw ContentError(name_ + " has no field '" + field + "'");
  try {
    it->second(component, value, context);
  } catch (const ContentError& e) {
    // The setter's message starts in mid-sentence, such as "wants a number, not ...", so the type
    // and field put before it complete it.
    throw ContentError(name_ + "." + field + " " + e.what());
  }
}

}  // namespace keelson::assets
