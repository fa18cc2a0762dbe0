/*
 * Turns load and release requests into single calls on the content system, and keeps one
 * dictionary of configuration tables shared by the whole process. The config loads fill that
 * dictionary through a callback run for each asset, LoadConfig only looks tables up, and
 * ReleaseConfigAsset gives one back and drops its entry. A config load therefore has to complete
 * before LoadConfig can find its table.
 */
#include "content/resource_manager.h"

namespace Keelson {
namespace {

using keelson::assets::ContentError;
using keelson::assets::ContentSystem;

// Waits for an operation. The operations are started outside coroutine bodies: lambdas in them that
// capture the coroutine's parameters are miscompiled by GCC 12.
template <class H>
Task<> Completion(H operation) {
  // The result is dropped, because the callbacks have already put the assets in the dictionary.
  // The status is not passed on either, so a caller learns whether a table arrived from
  // LoadConfig.
  co_await operation;
}

}  // namespace

// The map is built on first use, so no caller depends on the order in which statics are
// initialized.
std::map<std::string, std::shared_ptr<TextAsset>>& ResourceManager::ConfigDictionary() {
  static std::map<std::string, std::shared_ptr<TextAsset>> _configDictionary;
  return _configDictionary;
}

Task<std::shared_ptr<ObjectTemplate>> ResourceManager::LoadTemplate(std::string address) {
  co_return co_await ContentSystem::Current().LoadAssetAsync<ObjectTemplate>(std::move(address));
}

Task<std::shared_ptr<TextAsset>> ResourceManager::LoadTextAsset(std::string address) {
  co_return co_await ContentSystem::Current().LoadAssetAsync<TextAsset>(std::move(address));
}

Task<std::shared_ptr<AudioClip>> ResourceManager::LoadMusicAsset(std::string address) {
  co_return co_await ContentSystem::Current().LoadAssetAsync<AudioClip>(std::move(address));
}

Task<std::shared_ptr<Sprite>> ResourceManager::LoadSprite(std::string address) {
  co_return co_await ContentSystem::Current().LoadAssetAsync<Sprite>(std::move(address));
}

Task<std::vector<uint8_t>> ResourceManager::LoadTextBytes(std::string address) {
  auto load = ContentSystem::Current().LoadAssetAsync<TextAsset>(address);
  std::shared_ptr<TextAsset> asset = co_await load;
  if (!asset) throw ContentError("LoadTextBytes: no text asset was loaded from '" + address + "'");
  // The bytes are copied while the load still holds the asset; the release has to come after this.
  std::vector<uint8_t> bytes(asset->Bytes().begin(), asset->Bytes().end());
  // Only the copy leaves here, so the asset's reference goes back now rather than never.
  ContentSystem::Current().Release(load);
  co_return bytes;
}

void ResourceManager::ReleaseAddressGO(const std::shared_ptr<Asset>& asset) {
  ContentSystem::Current().Release(asset);
}

// An asset named "Item" is stored under "Item.json". Two assets with the same name share one key,
// and the one delivered last stays.
Task<> ResourceManager::LoadAllConfigBytes() {
  return Completion(ContentSystem::Current().LoadAssetsAsync<TextAsset>(
      {"Config"},
      [](const std::shared_ptr<TextAsset>& asset) { ConfigDictionary()[asset->Name() + ".json"] = asset; }));
}

// Uses find rather than the index operator, so a miss returns null without adding an empty entry.
std::shared_ptr<TextAsset> ResourceManager::LoadConfig(const std::string& configName) {
  auto& dictionary = ConfigDictionary();
  auto it = dictionary.find(configName);
  return it == dictionary.end() ? nullptr : it->second;
}

// For "Item" this asks for the key "Config_Item" and stores the asset under "Item", with no
// ".json" added. LoadConfig and ReleaseConfigAsset need that same spelling.
Task<> ResourceManager::LoadConfigAsset(std::string jsonName) {
  return Completion(ContentSystem::Current().LoadAssetsAsync<TextAsset>(
      {"Config_" + jsonName},
      [jsonName](const std::shared_ptr<TextAsset>& asset) { ConfigDictionary()[jsonName] = asset; }));
}

void ResourceManager::ReleaseConfigAsset(const std::string& jsonName) {
  auto& dictionary = ConfigDictionary();
  auto it = dictionary.find(jsonName);
  if (it == dictionary.end())
    throw ContentError("ReleaseConfigAsset: the config dictionary has no key '" + jsonName + "'");
  // The release reads the asset through the iterator, so it comes before the erase that
  // invalidates it.
  ContentSystem::Current().Release(it->second);
  dictionary.erase(it);
}

// Returns the handle rather than the assets, so that the caller can read the status and later pass
// the same handle to ReleaseLoad.
Task<TextAssetsLoad> ResourceManager::LoadAllTextAssets(std::string label) {
  std::vector<std::string> keys{std::move(label)};
  TextAssetsLoad load = ContentSystem::Current().LoadAssetsAsync<TextAsset>(std::move(keys), nullptr);
  co_await load;
  co_return load;
}

void ResourceManager::ReleaseLoad(const TextAssetsLoad& load) { ContentSystem::Current().Release(load); }

}  // namespace Keelson
