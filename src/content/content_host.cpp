#include "content/content_host.h"

#include "content/resource_manager.h"
#include "platform/assets/content_files.h"
#include "platform/assets/content_system.h"
#include "platform/assets/ed25519.h"

namespace Keelson {

using keelson::assets::ContentSettings;
using keelson::assets::ContentSystem;

void StartContentSystem(const ContentOptions& options) {
  ContentSettings settings;
  settings.contentPath = options.content;
  settings.serverUrl = options.contentUrl;
  settings.maxImageSide = options.maxImageSide;
  if (!options.trustedKeyFile.empty()) {
    settings.trustedPublicKeyPem = keelson::assets::ReadWholeFile(options.trustedKeyFile);
    keelson::assets::VerifyKey::FromPem(settings.trustedPublicKeyPem, options.trustedKeyFile.string());
  }
  ContentSystem::Install(std::make_unique<ContentSystem>(std::move(settings)));
  ContentSystem::Current().InitializeAsync();
  // Packages that scripts register themselves (UI.Packages.AddPackage) take their images from this
  // content too, and give them back to it.
  keelson::ui::PackageRegistry::Main().SetDefaultLoader(ResourceManager::PaneResourceLoader());
  ResourceManager::init();
}

keelson::engine::Task<bool> ContentOpened() {
  const auto init = ContentSystem::Current().InitializeAsync();
  co_await init;  // a failure completes it too, reported by the content system
  co_return init.Status() == keelson::assets::OperationStatus::Succeeded;
}

void SetContentServerUrl(std::string url) { ContentSystem::Current().SetServerUrl(std::move(url)); }

}  // namespace Keelson
