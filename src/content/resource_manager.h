#pragma once
// ResourceManager: the static facade through which scripts load and release content. Each operation is
// a thin asynchronous wrapper around one request of the content system (keelson::assets), completing on
// the main thread. Failed loads complete with null after the content system has reported them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/content_system.h"
#include "platform/engine/scene.h"
#include "platform/engine/task.h"
#include "platform/ui/package.h"

namespace Keelson {

using keelson::assets::Asset;
using keelson::assets::AudioClip;
using keelson::assets::ObjectTemplate;
using keelson::assets::SceneInstance;
using keelson::assets::Sprite;
using keelson::assets::TextAsset;
using keelson::engine::SceneLoadMode;
using keelson::engine::Task;

// Every text asset of one label, held by the content system until it is given back with ReleaseLoad.
using TextAssetsLoad = keelson::assets::OperationHandle<std::vector<std::shared_ptr<TextAsset>>>;

class ResourceManager {
 public:
  // Single assets by address. The caller gives each back with ReleaseAddressGO.
  static Task<std::shared_ptr<ObjectTemplate>> LoadTemplate(std::string address);
  static Task<std::shared_ptr<TextAsset>> LoadTextAsset(std::string address);
  static Task<std::shared_ptr<AudioClip>> LoadMusicAsset(std::string address);
  static Task<std::shared_ptr<Sprite>> LoadSprite(std::string address);
  // A copy of the text asset's bytes; the asset itself is given back at once. Fails when there is none.
  static Task<std::vector<uint8_t>> LoadTextBytes(std::string address);
  static void ReleaseAddressGO(const std::shared_ptr<Asset>& asset);

  // Configuration tables: the bulk load keys them by asset name + ".json", the single load by the name
  // it was given, whose assets carry the key "Config_" + that name.
  static Task<> LoadAllConfigBytes();
  static std::shared_ptr<TextAsset> LoadConfig(const std::string& configName);
  static Task<> LoadConfigAsset(std::string jsonName);
  // Throws ContentError when no table has that key; the dictionary is then unchanged.
  static void ReleaseConfigAsset(const std::string& jsonName);
  static std::string GetStatusSummary() { return ""; }

  // Every text asset with the label, without a per-asset callback: the load the script preload stands on.
  // The result's status tells whether it succeeded.
  static Task<TextAssetsLoad> LoadAllTextAssets(std::string label);
  static void ReleaseLoad(const TextAssetsLoad& load);

  // Writes "load :" + sceneName, then loads the scene, calling `update` (may be empty) with the fraction
  // complete once per frame through the global update hook until the load is done.
  static Task<SceneInstance> LoadScene(std::string sceneName, SceneLoadMode mode,
                                       std::function<void(float)> update = nullptr,
                                       bool isActiveOnLoaded = true, int priority = 100);
  static Task<SceneInstance> UnloadScene(SceneInstance sceneInstance, bool autoReleaseHandler = true);

  // Checks the catalogs, loads the updated ones and downloads what they need, logging each stage.
  // True when the check succeeded; a later step that fails ends the task with its failure.
  static Task<bool> UpdateData();

  // The catalog half of an update: the check and, when it found newer catalogs, their download and
  // verification, within one deadline (the content system's catalogDeadlineSeconds), logged as
  // UpdateData logs them. The updated catalogs are used once their bundles are all here. Null when the
  // check failed; the locators of the updated catalogs otherwise (none without updates). A failed
  // update throws.
  static Task<std::optional<std::vector<keelson::assets::ResourceLocator>>> UpdateCatalogsFound();
  // The lines UpdateData writes before and after one locator's download.
  static void LogDownloadStart(const keelson::assets::ResourceLocator& locator, int64_t bytes);
  static void LogDownloadFinish();

  // UI packages. init installs the texture release into the UI's custom-destroy chain, once however
  // often it runs. LoadPanePackage registers the description at `address` with `packageName` as its
  // asset-name prefix and the shared loader, and gives the description back (also when the
  // registration fails, which throws). ReleasePanePackage removes the package; its textures go back to
  // the content system, each once. The loader serves textures only: a texture that arrives after its
  // package was removed goes back at once. SetItemAssetAsync loads an item's texture again, from the
  // address the loader formed for it.
  static void init();
  static Task<> LoadPanePackage(std::string address, std::string packageName);
  static void ReleasePanePackage(const std::string& packageName);
  static void SetItemAssetAsync(keelson::ui::PackageItem& item);
  static const keelson::ui::ResourceLoader& PaneResourceLoader();

 private:
  static std::map<std::string, std::shared_ptr<TextAsset>>& ConfigDictionary();
};

}  // namespace Keelson
