/*
 * Fills JsManager's jscache from one load of text assets, replacing what it held, with the keys
 * that JsLoader later looks up.
 */
#include "script/preload_js.h"

#include <stdexcept>

#include "content/resource_manager.h"
#include "script/js_manager.h"

namespace Keelson {

std::string ScriptCacheKey(const keelson::assets::TextAsset& asset) {
  const std::string& path = asset.Path();
  // Keeps the slash with the folder: "ui/x.txt" with the asset name "launch" becomes
  // "ui/launch.js".
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + asset.Name() + ".js";
}

keelson::engine::Task<bool> PreloadJS(std::string jsLabel) {
  TextAssetsLoad load = co_await ResourceManager::LoadAllTextAssets(std::move(jsLabel));
  if (load.Status() != keelson::assets::OperationStatus::Succeeded) co_return false;
  auto& cache = JsManager::Instance()->jscache;
  // Cleared only after the load succeeded, so a failed one leaves the previous scripts usable.
  cache.clear();
  for (const auto& asset : load.Result()) {
    const std::string key = ScriptCacheKey(*asset);
    if (!cache.emplace(key, asset->Text()).second)
      throw std::invalid_argument("PreloadJS: the script cache already holds the key " + key +
                                  " (two scripts of the label are named " + asset->Name() +
                                  " in one folder)");
  }
  // The cache holds its own strings by now, so the load can go.
  ResourceManager::ReleaseLoad(load);
  co_return true;
}

}  // namespace Keelson
