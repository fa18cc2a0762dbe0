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

void ComponentType::SetField(engine::Component& component, const std::string& field,
                             const nlohmann::json& value, const FieldContext& context) const {
  auto it = fields_.find(field);
  if (it == fields_.end()) throw ContentError(name_ + " has no field '" + field + "'");
  try {
    it->second.setter(component, value, context);
  } catch (const ContentError& e) {
    throw ContentError(name_ + "." + field + " " + e.what());
  }
}

}  // namespace keelson::assets
