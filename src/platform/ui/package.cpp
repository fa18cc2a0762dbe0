/*
 * Registers UI packages and fetches the resources of their items on demand. A call to Texture or
 * Load goes through Package::Request to the package's loader, and the answer comes back through
 * AttachTexture, during that call or later. Removal takes the package out of the registry first,
 * then marks it removed and releases its textures as their destroy method asks. An item may
 * outlive its package, so owner_ and removed_ decide whether a late answer is kept.
 */
#include "platform/ui/package.h"

#include <algorithm>
#include <utility>

#include "platform/engine/engine_log.h"

namespace keelson::ui {
namespace {

// "ui/atlas0.png" -> ("ui/atlas0", ".png"); no dot in the last segment: no extension.
std::pair<std::string, std::string> SplitExtension(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {file, ""};
  return {file.substr(0, dot), file.substr(dot)};
}

// The edges count as inside: x 64 with width 64 fits a texture 128 wide. Negative sizes are not
// tested here because ReadFour refuses them while parsing.
bool RectInside(const engine::Rect& r, const engine::Texture& texture) {
  return r.x >= 0 && r.y >= 0 && r.x + r.width <= static_cast<float>(texture.Width()) &&
         r.y + r.height <= static_cast<float>(texture.Height());
}

ResourceType TypeOf(ItemType type) {
  switch (type) {
    case ItemType::Sound:
      return ResourceType::Sound;
    case ItemType::Font:
      return ResourceType::Font;
    default:
      return ResourceType::Texture;
  }
}

}  // namespace

std::shared_ptr<const engine::Texture> PackageItem::Texture() {
  std::shared_ptr<const engine::Texture> texture;
  if (d_->type == ItemType::Image && !d_->atlas.empty()) {
    // The atlas item loads and holds the texture, so the images cut from it share one request;
    // this item's own texture_ is not consulted.
    PackageItem* atlas = owner_ ? owner_->Item(d_->atlas) : nullptr;
    texture = atlas ? atlas->Texture() : nullptr;
  } else {
    if (!texture_) Load();
    texture = texture_;
  }
  // Tested at each call, as a replaced texture may have another size; rectRefused_ silences
  // repeats of the message, not the test.
  if (!texture || !d_->rect || RectInside(*d_->rect, *texture)) return texture;
  // Drawn, it would sample past its texture (another item's pixels, or the clamped edge).
  if (!rectRefused_) {
    rectRefused_ = true;
    const engine::Rect& r = *d_->rect;
    auto number = [](float v) { return std::to_string(static_cast<int64_t>(v)); };
    engine::EngineLog::Error("UI: the image " + d_->id + " (" + d_->name + ") of package " +
                             (owner_ ? owner_->Name() : std::string("(removed)")) + ": its rect " + number(r.x) +
                             "," + number(r.y) + "," + number(r.width) + "," + number(r.height) +
                             " lies outside its texture of " + std::to_string(texture->Width()) + "x" +
                             std::to_string(texture->Height()) + "; it is not drawn");
  }
  return nullptr;
}

void PackageItem::Load() {
  if (!owner_ || requested_ || texture_) return;
  owner_->Request(*this);
}

void PackageItem::AttachTexture(std::shared_ptr<const engine::Texture> texture, DestroyMethod method) {
  // Cleared even for a null answer, so a failed load can be asked for again.
  requested_ = false;
  if (!texture) return;
  if (!owner_ || owner_->removed_) {
    // Late arrival: nobody will ever release it through the package.
    if (method == DestroyMethod::Custom) registry_->DestroyCustom(texture);
    return;
  }
  // The old texture must go by its own method, so this runs before method_ is overwritten.
  // Attaching the same texture again only changes the method.
  if (texture_ && texture_ != texture) ReleaseTexture(true);
  texture_ = std::move(texture);
  method_ = method;
}

void PackageItem::ReleaseTexture(bool unloadNormal) {
  if (!texture_) return;
  if (method_ == DestroyMethod::Custom) {
    // Emptying texture_ before the actions run means that one calling back sees no texture, while
    // the local keeps it alive for the chain.
    auto texture = std::move(texture_);
    texture_ = nullptr;
    registry_->DestroyCustom(texture);
  } else if (unloadNormal) {
    texture_ = nullptr;
  }
}

Package::Package(PackageRegistry& registry, PackageDescription description, std::string prefix,
                 ResourceLoader loader)
    : d_(std::move(description)),
      prefix_(std::move(prefix)),
      loader_(std::move(loader)) {
  items_.reserve(d_.items.size());
  // Items point into d_.items, which must not grow from here on, and share its order: Item uses a
  // position from itemIndex in items_.
  for (const auto& it : d_.items) items_.push_back(std::make_shared<PackageItem>(*this, registry, it));
}

Package::~Package() {
  for (auto& item : items_) {
    item->ReleaseTexture(true);
    item->owner_ = nullptr;
  }
}

PackageItem* Package::Item(std::string_view itemId) {
  auto it = d_.itemIndex.find(itemId);
  return it == d_.itemIndex.end() ? nullptr : items_[it->second].get();
}

PackageItem* Package::ItemByName(std::string_view name) {
  for (auto& item : items_)
    if (item->Name() == name) return item.get();
  return nullptr;
}

void Package::Request(PackageItem& item) {
  if (removed_ || !loader_ || item.Description().file.empty()) return;
  // Set before the loader runs: an answer during the call clears it in AttachTexture, and setting
  // it afterwards would block later requests.
  item.requested_ = true;
  auto [stem, extension] = SplitExtension(item.Description().file);
  auto keep = shared_from_this();  // a loader that answers at once may remove the package
  loader_(prefix_ + stem, extension, TypeOf(item.Type()), item);
}

void Package::Remove(bool unloadContent) {
  // Set first, so that a destroy action asking for a texture during the release starts no new
  // request.
  removed_ = true;
  for (auto& item : items_) item->ReleaseTexture(unloadContent);
}

PackageRegistry::~PackageRegistry() { RemoveAll(); }

PackageRegistry& PackageRegistry::Main() {
  static PackageRegistry registry;
  return registry;
}

std::shared_ptr<Package> PackageRegistry::AddPackage(std::span<const uint8_t> description, std::string prefix,
                                                     ResourceLoader loader) {
  PackageDescription d = ParsePackageDescription(description);
  if (ById(d.id) || ByName(d.name))
    throw PackageError("UI package " + d.id + " (" + d.name + ") is registered already; the first one stays");
  // The default loader is copied now, so changing it later leaves packages already added as they
  // are.
  auto package = std::make_shared<Package>(*this, std::move(d), std::move(prefix),
                                           loader ? std::move(loader) : defaultLoader_);
  packages_.push_back(package);
  return package;
}

bool PackageRegistry::RemovePackage(std::string_view nameOrId) {
  auto it = std::find_if(packages_.begin(), packages_.end(),
                         [&](const auto& p) { return p->Name() == nameOrId || p->Id() == nameOrId; });
  if (it == packages_.end()) return false;
  // Holds the package through Remove after the registry has let go; destroy actions run there no
  // longer find it by id or name.
  auto package = *it;
  packages_.erase(it);
  package->Remove(unloadContentOnRemove_);
  return true;
}

void PackageRegistry::RemoveAll() {
  while (!packages_.empty()) RemovePackage(packages_.back()->Id());
}

std::shared_ptr<Package> PackageRegistry::ByName(std::string_view name) const {
  for (const auto& p : packages_)
    if (p->Name() == name) return p;
  return nullptr;
}

std::shared_ptr<Package> PackageRegistry::ById(std::string_view id) const {
  for (const auto& p : packages_)
    if (p->Id() == id) return p;
  return nullptr;
}

PackageItem* PackageRegistry::ItemByAddress(std::string_view address) const {
  auto parsed = ParseUiAddress(address);
  if (!parsed) return nullptr;
  auto package = ById(parsed->packageId);
  return package ? package->Item(parsed->itemId) : nullptr;
}

void PackageRegistry::SetCustomDestroy(std::string key, TextureDestroyAction action) {
  for (auto& [k, a] : customDestroy_)
    if (k == key) {
      // Replaced in place, so the action keeps its turn in the chain.
      a = std::move(action);
      return;
    }
  customDestroy_.emplace_back(std::move(key), std::move(action));
}

void PackageRegistry::RemoveCustomDestroy(std::string_view key) {
  std::erase_if(customDestroy_, [&](const auto& entry) { return entry.first == key; });
}

void PackageRegistry::DestroyCustom(const std::shared_ptr<const engine::Texture>& texture) const {
  auto chain = customDestroy_;  // an action may change the chain
  for (auto& [key, action] : chain) action(texture);
}

}  // namespace keelson::ui
