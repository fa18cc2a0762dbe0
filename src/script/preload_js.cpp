#include "script/preload_js.h"

#include <stdexcept>

#include "content/resource_manager.h"
#include "script/js_manager.h"

namespace Keelson {

keelson::engine::Task<bool> PreloadJS(std::string jsLabel) {
  TextAssetsLoad load = co_await ResourceManager::LoadAllTextAssets(std::move(jsLabel));
  if (load.Status() != keelson::assets::OperationStatus::Succeeded) co_return false;
  auto& cache = JsManager::Instance()->jscache;
  cache.clear();
  for (const auto& asset : load.Result()) {
    const std::string key = asset->Name() + ".js";
    if (!cache.emplace(key, asset->Text()).second)
      throw std::invalid_argument("PreloadJS: the script cache already holds the key " + key +
                                  " (two scripts of the label are named " + asset->Name() + ")");
  }
  ResourceManager::ReleaseLoad(load);
  co_return true;
}

}  // namespace Keelson
