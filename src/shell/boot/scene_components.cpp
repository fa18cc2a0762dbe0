/*
 * Ties the component names used in scene descriptions to their C++ classes, so that a registry can
 * create them.
 */
#include "shell/boot/scene_components.h"

#include "platform/assets/component_registry.h"
#include "shell/boot/launch_page.h"
#include "shell/boot/ui_notice_win.h"

namespace Keelson {

void RegisterBootSceneComponents(keelson::assets::ComponentRegistry& registry) {
  registry.Register<LaunchPage>("LaunchPage");
  registry.Register<UINoticeWin>("UINoticeWin");
}

}  // namespace Keelson
