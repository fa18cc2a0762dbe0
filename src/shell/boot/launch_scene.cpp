/*
 * Builds the launch screen from a folder of UI packages and two scene objects. Packages are
 * registered first because the panels refer to their components by URL, and the scale is set
 * before the panels exist. Textures are decoded by a loader callback that each package receives on
 * registration. ScaleUiToDesign is also called by GameLaunch before the script starts.
 */
#include "shell/boot/launch_scene.h"

#include "core/build_settings.h"
#include "platform/assets/content_files.h"
#include "platform/assets/content_limits.h"
#include "platform/assets/decoders.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen.h"
#include "platform/ui/package.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_stage.h"
#include "shell/boot/launch_page.h"
#include "shell/boot/ui_notice_win.h"

namespace Keelson {
namespace {

namespace fs = std::filesystem;
namespace ui = keelson::ui;

// The packages' own textures, decoded from the same folder at once.
ui::ResourceLoader FolderLoader(fs::path folder) {
  const keelson::assets::ContentLimits limits;
  // Held by shared pointer so that copies of the returned loader draw on one budget. Each call to
  // FolderLoader makes a new one, so packages do not share it.
  auto images = std::make_shared<keelson::assets::ImageBudget>(limits.maxImageSide, limits.maxDecodedImageBytes);
  return [folder = std::move(folder), images](const std::string& name, const std::string& extension,
                                              ui::ResourceType type, ui::PackageItem& item) {
    if (type != ui::ResourceType::Texture) return;
    const fs::path file = folder / (name + extension);
    try {
      const std::string bytes = keelson::assets::ReadWholeFile(file);
      item.AttachTexture(keelson::assets::DecodeTexture(
                             name, std::vector<uint8_t>(bytes.begin(), bytes.end()), file.string(), *images),
                         ui::DestroyMethod::Normal);
    } catch (const std::exception& e) {
      // A texture that cannot be read or decoded is logged and left unattached; the exception does
      // not reach the package registry.
      keelson::engine::EngineLog::Error(std::string("Launch UI: ") + e.what());
    }
  };
}

// The panel and its URL come before T, because both components look up the panel and its view in
// their OnStart.
template <class T>
void AddPanelObject(const char* name, const char* url) {
  auto& object = keelson::engine::SceneObject::Create(name);
  object.AddComponent<ui::UiPanel>().SetUrl(url);
  object.AddComponent<T>();
}

}  // namespace

void RegisterLaunchPackages(const fs::path& folder) {
  auto& registry = ui::PackageRegistry::Main();
  for (const char* file : {"launch.json", "notice.json"}) {
    const std::string text = keelson::assets::ReadWholeFile(folder / file);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Parsed ahead of AddPackage just to learn the id, so that a repeated call skips packages
    // already registered. A file that cannot be read or parsed throws, leaving earlier packages
    // registered.
    const ui::PackageDescription description = ui::ParsePackageDescription(bytes);
    if (registry.ById(description.id)) continue;
    registry.AddPackage(bytes, "", FolderLoader(folder));
  }
}

// Without an active stage this does nothing. The screen size is read at the time of the call, so a
// later change needs another call.
void ScaleUiToDesign() {
  if (auto* stage = ui::UiStage::Active())
    stage->GetRoot().SetContentScale(static_cast<float>(GlobalConfig::PaneDesignResolutionX),
                                     static_cast<float>(GlobalConfig::PaneDesignResolutionY),
                                     static_cast<float>(keelson::engine::Screen::Width()),
                                     static_cast<float>(keelson::engine::Screen::Height()));
}

void BuildLaunchScene() {
  RegisterLaunchPackages(keelson::engine::Application::DataPath() / "ui");
  ScaleUiToDesign();  // the launch page shows at the game's scale from its first frame
  AddPanelObject<LaunchPage>("LaunchPage", LaunchPage::URL);
  AddPanelObject<UINoticeWin>("UINoticeWin", UINoticeWin::URL);
}

}  // namespace Keelson
