#pragma once
// The components the launch scene places, as scene descriptions name them: "LaunchPage" and
// "UINoticeWin", each beside a "UiPanel" showing its component. GameLaunch is made on first use and
// never placed.
namespace keelson::assets {
class ComponentRegistry;
}

namespace Keelson {

void RegisterBootSceneComponents(keelson::assets::ComponentRegistry& registry);

}  // namespace Keelson
