#pragma once
// The host's own launch scene: its UI packages (the launch page and the notice dialog, read from
// <DataPath>/ui, their textures the host's own and destroyed the normal way, not content loads) and
// two objects, each a UI panel with its component: "LaunchPage" and "UINoticeWin". The launch page
// runs the content check and the game start before the first frame. Main thread only.
#include <filesystem>

namespace Keelson {

// Registers the packages that are not registered yet. Throws keelson::ui::PackageError or
// keelson::assets::ContentError naming the file at fault.
void RegisterLaunchPackages(const std::filesystem::path& folder);
// Registers the packages of <DataPath>/ui, gives the UI its design scale and builds the two objects
// in the active scene.
void BuildLaunchScene();
// The active UI stage's content scale from the design resolution (GlobalConfig), matched by height.
void ScaleUiToDesign();

}  // namespace Keelson
