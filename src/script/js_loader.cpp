/*
 * Answers the script environment's questions about modules from JsManager's jscache. ModuleId and
 * ReadFile take the same steps: strip the runtime prefix, try the exact key, then accept a bare
 * name that matches in just one folder. The two must stay in step, or a module's id and its text
 * could belong to different entries.
 */
#include "script/js_loader.h"

#include <vector>

#include "platform/engine/engine_log.h"
#include "platform/engine/message_name.h"
#include "script/js_manager.h"

namespace {

// Every occurrence in the path as given, left to right; the pieces left over are not searched again.
std::string WithoutRuntimePrefix(std::string_view path) {
  const std::string_view prefix = keelson::js::kRuntimeFolderPrefix;
  std::string key;
  size_t from = 0;
  // Were the prefix "p/", "p/ui/p/a.js" would become "ui/a.js". The prefix must not be empty,
  // since `from` would then never advance and the loop would not end.
  for (size_t at = path.find(prefix); at != std::string_view::npos; at = path.find(prefix, from)) {
    key.append(path.substr(from, at - from));
    from = at + prefix.size();
  }
  key.append(path.substr(from));
  return key;
}

using Cache = decltype(JsManager::jscache);

// The keys in folders whose file name is the bare name `key`; none for a key with a folder.
std::vector<Cache::const_iterator> InFolders(const Cache& cache, const std::string& key) {
  std::vector<Cache::const_iterator> found;
  if (key.find('/') != std::string::npos) return found;
  // The slash makes the whole file name match: "launch.js" finds "ui/launch.js" but not
  // "ui/prelaunch.js".
  const std::string ending = "/" + key;
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->first.ends_with(ending)) found.push_back(it);
  return found;
}

}  // namespace

bool JsLoader::FileExists(const std::string&) { return true; }

std::string JsLoader::ModuleId(const std::string& filepath) {
  const std::string key = WithoutRuntimePrefix(filepath);
  const auto& cache = JsManager::Instance()->jscache;
  if (cache.contains(key)) return filepath;
  const auto found = InFolders(cache, key);
  // "launch.js" and "ui/launch.js" thus share the id "ui/launch.js". With no match or several, the
  // path goes back unchanged.
  return found.size() == 1 ? found.front()->first : filepath;
}

std::string JsLoader::ReadFile(const std::string& filepath, std::string& debugpath) {
  debugpath.clear();
  const std::string key = WithoutRuntimePrefix(filepath);
  const auto& cache = JsManager::Instance()->jscache;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const auto found = InFolders(cache, key);
  if (found.size() == 1) return found.front()->second;
  using keelson::engine::MessageName;
  std::string warning =
      "JsLoader: the module " + MessageName(key) + " is not in the script cache; it reads as empty text";
  if (found.size() > 1) {
    warning += " (it names";
    for (size_t i = 0; i < found.size(); ++i) warning += (i ? ", " : " ") + MessageName(found[i]->first);
    warning += ": require one of them by its path)";
  }
  keelson::engine::EngineLog::Warning(warning);
  // A cached empty script returns the same value; only the warning tells them apart.
  return {};
}
