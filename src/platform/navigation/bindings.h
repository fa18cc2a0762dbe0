#pragma once
namespace keelson::js {
class TypeRegistry;
}

namespace keelson::navigation {

// Engine.NavPath, Engine.NavPathStatus, Engine.WalkableArea and Engine.Navigation.
void RegisterNavigationTypes(js::TypeRegistry& registry);

}  // namespace keelson::navigation
