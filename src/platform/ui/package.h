#pragma once
// Registered UI packages. A package is registered from its description's bytes with an asset-name
// prefix and a resource loader; the items' resources (textures of atlases and loose images, sounds,
// fonts) are asked of the loader when first needed, as (prefix + file name without extension, the
// extension with its dot, the resource type, the item). The loader may answer later: it attaches the
// texture to the item with a destroy method.
//
// Destroy methods: Normal — the package drops its reference when it is removed (only while
// UnloadContentOnRemove is on; off, the textures stay with the package object until it is gone, so
// that whoever else owns them decides). Custom — on removal the texture is handed to every action of
// the global custom-destroy chain instead (the content system's release), whatever the switch says.
// A texture attached after its package was removed goes through its destroy method at once and is
// attached to nothing. Registering a package whose id or name is registered fails, and the first
// stays. A package registered without a loader gets the registry's default one (the content
// system's, once the host has installed it), so every way of adding a package loads its images.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/texture.h"
#include "platform/ui/package_description.h"

namespace keelson::ui {

class Package;
class PackageRegistry;

enum class ResourceType : uint8_t { Texture, Sound, Font };
enum class DestroyMethod : uint8_t { Normal, Custom };

// Shared so that a loader answering later can keep the item (item.shared_from_this()) past its
// package's removal; the item then knows it has no owner.
class PackageItem : public std::enable_shared_from_this<PackageItem> {
 public:
  PackageItem(Package& owner, PackageRegistry& registry, const ItemDescription& description)
      : owner_(&owner), registry_(&registry), d_(&description) {}

  const ItemDescription& Description() const { return *d_; }
  const std::string& Id() const { return d_->id; }
  const std::string& Name() const { return d_->name; }
  ItemType Type() const { return d_->type; }
  Package* Owner() const { return owner_; }  // null once the package is removed

  // The texture this item draws with: its own, or its atlas item's (loading it if needed); null
  // until the loader has attached one, and for an image whose rect lies outside it (said once).
  std::shared_ptr<const engine::Texture> Texture();
  bool HasTexture() const { return texture_ != nullptr; }
  void AttachTexture(std::shared_ptr<const engine::Texture> texture, DestroyMethod method);
  // Asks the loader again (after a release, or for a sound); once while a request is outstanding.
  void Load();

 private:
  friend class Package;
  void ReleaseTexture(bool unloadNormal);

  Package* owner_;
  PackageRegistry* registry_;
  const ItemDescription* d_;
  std::shared_ptr<const engine::Texture> texture_;
  DestroyMethod method_ = DestroyMethod::Normal;
  bool requested_ = false;
  bool rectRefused_ = false;
};

using ResourceLoader = std::function<void(const std::string& name, const std::string& extension,
                                          ResourceType type, PackageItem& item)>;
using TextureDestroyAction = std::function<void(std::shared_ptr<const engine::Texture>)>;

class Package : public std::enable_shared_from_this<Package> {
 public:
  Package(PackageRegistry& registry, PackageDescription description, std::string prefix,
          ResourceLoader loader);
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const std::string& Id() const { return d_.id; }
  const std::string& Name() const { return d_.name; }
  const std::string& Prefix() const { return prefix_; }
  const PackageDescription& Description() const { return d_; }
  bool Removed() const { return removed_; }

  PackageItem* Item(std::string_view itemId);
  PackageItem* ItemByName(std::string_view name);
  std::string Address(const PackageItem& item) const { return "ui://" + d_.id + item.Id(); }

 private:
  friend class PackageItem;
  friend class PackageRegistry;
  void Request(PackageItem& item);
  void Remove(bool unloadContent);

  PackageDescription d_;
  std::string prefix_;
  ResourceLoader loader_;
  std::vector<std::shared_ptr<PackageItem>> items_;
  bool removed_ = false;
};

class PackageRegistry {
 public:
  PackageRegistry() = default;
  PackageRegistry(const PackageRegistry&) = delete;
  PackageRegistry& operator=(const PackageRegistry&) = delete;
  ~PackageRegistry();
  // The one registry scripts and the shell use.
  static PackageRegistry& Main();

  // Throws PackageError; nothing is registered then. An empty loader stands for the default one.
  std::shared_ptr<Package> AddPackage(std::span<const uint8_t> description, std::string prefix,
                                      ResourceLoader loader = nullptr);
  void SetDefaultLoader(ResourceLoader loader) { defaultLoader_ = std::move(loader); }
  // False when no package has that name (or id).
  bool RemovePackage(std::string_view nameOrId);
  void RemoveAll();
  std::shared_ptr<Package> ByName(std::string_view name) const;
  std::shared_ptr<Package> ById(std::string_view id) const;
  // The item at "ui://" + package id + item id, or null.
  PackageItem* ItemByAddress(std::string_view address) const;
  size_t Count() const { return packages_.size(); }
  const std::vector<std::shared_ptr<Package>>& Packages() const { return packages_; }

  bool UnloadContentOnRemove() const { return unloadContentOnRemove_; }
  void SetUnloadContentOnRemove(bool on) { unloadContentOnRemove_ = on; }

  // The custom-destroy chain: every action runs for each custom-destroyed texture, in the order
  // added. An action added again under the same key replaces the first, so repeating an installation
  // never gives a texture back twice.
  void SetCustomDestroy(std::string key, TextureDestroyAction action);
  void RemoveCustomDestroy(std::string_view key);
  void DestroyCustom(const std::shared_ptr<const engine::Texture>& texture) const;
  size_t CustomDestroyCount() const { return customDestroy_.size(); }

 private:
  std::vector<std::shared_ptr<Package>> packages_;
  std::vector<std::pair<std::string, TextureDestroyAction>> customDestroy_;
  ResourceLoader defaultLoader_;
  bool unloadContentOnRemove_ = true;
};

}  // namespace keelson::ui
