#pragma once
// ScriptHotReload: `keelson run --watch`. Watches a loose content folder and, when a script in it
// changes, restarts the script environment through JsManager::StartGame (dispose, preload, start);
// the engine, its scenes and the network service stay as they are. Every script of the label is
// compiled first: a syntax error is logged with its file and line and the running game is kept.
#include <filesystem>
#include <memory>

#include "platform/engine/task.h"
#include "script/folder_watch.h"
#include "shell/core/scene_singleton.h"

class ScriptHotReload : public SceneSingleton<ScriptHotReload> {
 public:
  // Throws std::system_error naming the folder when it cannot be watched.
  void Watch(const std::filesystem::path& folder);

 protected:
  void OnFrame(const keelson::engine::FrameStep& step) override;

 private:
  keelson::engine::Task<> Reload(std::string changed);

  std::unique_ptr<FolderWatch> watch_;
  keelson::engine::Task<> reload_;
  bool pending_ = false;  // a change arrived while a reload ran
  std::string pendingFile_;
};
