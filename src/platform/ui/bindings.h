#pragma once
// The UI layer's script-visible types, under `UI.*`: packages and their registry, objects and the
// widgets, controllers, events, the root, and the tweens (`UI.Tween`, `UI.Sequence`).
namespace keelson::js {
class TypeRegistry;
}

namespace keelson::ui {

void RegisterUiTypes(js::TypeRegistry& registry);

}  // namespace keelson::ui
