/*
 * Looks up registered component types and reads or writes their fields by name, through the
 * getters and setters stored at registration. Both maps are ordered, so listings come out sorted
 * by name.
 */
#include "platform/assets/component_registry.h"

namespace keelson::assets {

ComponentRegistry& ComponentRegistry::Global() {
  // Built on the first call, so start-up code in other files can register whatever the order of
  // initialisation.
  static ComponentRegistry registry;
  return registry;
}

// The pointer stays good while other names are added, and dies when this name is registered again.
const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::TypeOf(const engine::Component& component) const {
  // Makes compares exact types, so a component of an unregistered derived class gives null, not
  // its base's type.
  for (const auto& [name, type] : types_)
    if (type->Makes(component)) return type.get();
  return nullptr;
}

std::vector<const ComponentType*> ComponentRegistry::Types() const {
  std::vector<const ComponentType*> types;
  for (const auto& [name, type] : types_) types.push_back(type.get());
  return types;
}

std::vector<std::pair<std::string, std::string>> ComponentType::FieldForms() const {
  std::vector<std::pair<std::string, std::string>> forms;
  for (const auto& [name, field] : fields_) forms.emplace_back(name, field.form);
  return forms;
}

std::vector<std::string> ComponentType::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& [name, field] : fields_) names.push_back(name);
  return names;
}

nlohmann::json ComponentType::GetField(const engine::Component& component, const std::string& field,
                                       const FieldWriteContext& context) const {
  auto it = fields_.find(field);
  if (it == fields_.end()) throw ContentError(name_ + " has no field '" + field + "'");
  try {
    return it->second.getter(component, context);
  } catch (const ContentError& e) {
    throw ContentError(name_ + "." + field + " " + e.what());
  }
}

void ComponentType::SetField(engine::Component& component, const std::string& field,
                             const nlohmann::json& value, const FieldContext& context) const {
  auto it = fields_.find(field);
  if (it == fields_.end()) throw ContentError(name_ + " has no field '" + field + "'");
  // The readers don't know which field they serve, so the name is put in front here: "wants a
  // number" becomes "Boat.speed wants a number".
  try {
    it->second.setter(component, value, context);
  } catch (const ContentError& e) {
    throw ContentError(name_ + "." + field + " " + e.what());
  }
}

}  // namespace keelson::assets
