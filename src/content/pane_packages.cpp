// ResourceManager's UI packages: descriptions from the content system, their textures loaded on demand
// by one shared loader and given back to the content system when the UI package destroys them.
#include <map>

#include "content/resource_manager.h"
#include "platform/engine/engine_log.h"
#include "platform/ui/package.h"

namespace Keelson {
namespace {

namespace ui = keelson::ui;
using keelson::assets::ContentError;
using keelson::assets::ContentSystem;
using keelson::assets::Texture2D;
using keelson::engine::EngineLog;

constexpr const char* kTextureReleaseKey = "ResourceManager.ReleaseTexture";

// The address the loader formed for each item, so that a reload asks for the same one.
std::map<std::weak_ptr<ui::PackageItem>, std::string, std::owner_less<>>& FormedAddresses() {
  static std::map<std::weak_ptr<ui::PackageItem>, std::string, std::owner_less<>> addresses;
  return addresses;
}

void ReleaseTexture(const std::shared_ptr<const keelson::engine::Texture>& texture) {
  auto asset = std::dynamic_pointer_cast<const Texture2D>(texture);
  if (!asset || !ContentSystem::Exists()) return;  // not one of the content system's
  ContentSystem::Current().Release(std::const_pointer_cast<Texture2D>(asset));
}

// Once per request, and the item asks no more until it is loaded again: one warning, not one a frame.
// A package removed meanwhile would not have drawn it anyway.
void WarnNotLoaded(const ui::PackageItem& item, const std::string& address) {
  const ui::Package* owner = item.Owner();
  if (!owner || owner->Removed()) return;
  EngineLog::Warning("UI package " + owner->Name() + ": the image " + item.Name() + " (item " + item.Id() +
                     ") cannot be loaded from '" + address + "'; it is not drawn");
}

// Loads the texture and attaches it with the custom destroy method; one that arrives after its
// package was removed is given back at once. An image that cannot be loaded stays undrawn.
Task<> AttachFromContent(std::shared_ptr<ui::PackageItem> item, std::string address) {
  auto load = ContentSystem::Current().LoadAssetAsync<Texture2D>(address);
  std::shared_ptr<Texture2D> texture = co_await load;
  if (!texture) {
    WarnNotLoaded(*item, address);
    co_return;
  }
  ui::Package* owner = item->Owner();
  // Given back at once when nobody will: the package is gone, or the item holds this very texture
  // already (a reload while attached would otherwise keep a second reference for good).
  if (!owner || owner->Removed() || (item->HasTexture() && item->Texture() == texture)) {
    ContentSystem::Current().Release(texture);
    co_return;
  }
  item->AttachTexture(texture, ui::DestroyMethod::Custom);
}

void Load(ui::PackageItem& item, std::string address) {
  auto shared = item.shared_from_this();
  auto& formed = FormedAddresses();
  std::erase_if(formed, [](const auto& entry) { return entry.first.expired(); });
  formed[shared] = address;
  AttachFromContent(std::move(shared), std::move(address));
}

}  // namespace

const ui::ResourceLoader& ResourceManager::PaneResourceLoader() {
  static const ui::ResourceLoader loader = [](const std::string& name, const std::string& extension,
                                              ui::ResourceType type, ui::PackageItem& item) {
    if (type != ui::ResourceType::Texture) return;
    Load(item, name + extension);
  };
  return loader;
}

void ResourceManager::init() {
  // Keyed: installing it again replaces it, so no texture is ever given back twice.
  ui::PackageRegistry::Main().SetCustomDestroy(kTextureReleaseKey, &ReleaseTexture);
}

Task<> ResourceManager::LoadPanePackage(std::string address, std::string packageName) {
  auto load = ContentSystem::Current().LoadAssetAsync<TextAsset>(address);
  std::shared_ptr<TextAsset> description = co_await load;
  if (!description) throw ContentError("LoadPanePackage: no UI package description at '" + address + "'");
  try {
    ui::PackageRegistry::Main().AddPackage(description->Bytes(), std::move(packageName),
                                           PaneResourceLoader());
  } catch (...) {
    ContentSystem::Current().Release(load);
    throw;
  }
  ContentSystem::Current().Release(load);
}

void ResourceManager::ReleasePanePackage(const std::string& packageName) {
  if (!ui::PackageRegistry::Main().RemovePackage(packageName))
    EngineLog::Warning("ReleasePanePackage: no UI package named '" + packageName + "' is registered");
}

void ResourceManager::SetItemAssetAsync(ui::PackageItem& item) {
  auto& formed = FormedAddresses();
  auto it = formed.find(item.weak_from_this());
  Load(item, it != formed.end() ? it->second : item.Description().file);
}

}  // namespace Keelson
