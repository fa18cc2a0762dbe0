#pragma once
// ScriptHotReload: `keelson run --watch`. Watches a loose content folder and, when a script in it
// changes, restarts the script environment through JsManager::StartGame (dispose, preload, start);
// the engine, its scenes and the network service stay as they are. Every script of the label is
// compiled first: a syntax error is logged with its file and line and the running game is kept, as
// it is for a new script file (the content knows the scripts the folder held when it opened).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/scene_singleton.h"
#include "platform/engine/task.h"
#include "script/folder_watch.h"

class ScriptHotReload : public SceneSingleton<ScriptHotReload> {
 public:
  // Throws std::system_error naming the folder when it cannot be watched.
  void Watch(const std::filesystem::path& folder);

 protected:
  void OnFrame(const keelson::engine::FrameStep& step) override;

 private:
  keelson::engine::Task<> Reload(std::vector<std::string> changed);

  std::unique_ptr<FolderWatch> watch_;
  std::filesystem::path folder_;
  keelson::engine::Task<> reload_;
  std::vector<std::string> pending_;  // changed scripts not reloaded yet (one reload runs at a time)
};
