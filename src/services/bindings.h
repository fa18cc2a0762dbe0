#pragma once
// The service bridges as scripts see them: AdController, LodestarAchievementManager, Tally.TallyGA.
namespace keelson::js {
class TypeRegistry;
}
namespace keelson::assets {
class ComponentRegistry;
}

namespace keelson::services {

void RegisterServicesTypes(js::TypeRegistry& registry);
void RegisterSceneComponents(assets::ComponentRegistry& registry);

}  // namespace keelson::services
