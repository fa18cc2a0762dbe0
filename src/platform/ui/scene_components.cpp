/*
 * Registers UiPanel under the name "UiPanel" with the registry it is given.
 */
#include "platform/ui/scene_components.h"

#include "platform/assets/component_registry.h"
#include "platform/ui/ui_panel.h"

namespace keelson::ui {

void RegisterSceneComponents(assets::ComponentRegistry& registry) { registry.Register<UiPanel>("UiPanel"); }

}  // namespace keelson::ui
