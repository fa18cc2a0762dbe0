#include "script/js_loader.h"

#include "platform/engine/engine_log.h"
#include "script/js_manager.h"

namespace {

// Every occurrence in the path as given, left to right; the pieces left over are not searched again.
std::string WithoutRuntimePrefix(std::string_view path) {
  const std::string_view prefix = keelson::js::kRuntimeFolderPrefix;
  std::string key;
  size_t from = 0;
  for (size_t at = path.find(prefix); at != std::string_view::npos; at = path.find(prefix, from)) {
    key.append(path.substr(from, at - from));
    from = at + prefix.size();
  }
  key.append(path.substr(from));
  return key;
}

}  // namespace

bool JsLoader::FileExists(const std::string&) { return true; }

std::string JsLoader::ReadFile(const std::string& filepath, std::string& debugpath) {
  debugpath.clear();
  const std::string key = WithoutRuntimePrefix(filepath);
  const auto& cache = JsManager::Instance()->jscache;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  keelson::engine::EngineLog::Warning("JsLoader: the module " + key +
                                      " is not in the script cache; it reads as empty text");
  return {};
}
