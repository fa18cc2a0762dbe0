#include "script/script_hot_reload.h"

#include <exception>

#include "content/resource_manager.h"
#include "platform/engine/engine_log.h"
#include "platform/jsrt/script_error.h"
#include "script/js_manager.h"
#include "script/preload_js.h"
#include "shell/core/build_settings.h"

using keelson::engine::EngineLog;
using keelson::engine::Task;

namespace {

// The first script error among the label's scripts, as the log shows it ("" when they all compile).
Task<std::string> FirstScriptError(keelson::js::Environment& env) {
  Keelson::TextAssetsLoad load =
      co_await Keelson::ResourceManager::LoadAllTextAssets(Keelson::AddressableConfig::JSLable);
  if (load.Status() != keelson::assets::OperationStatus::Succeeded)
    co_return "the scripts could not be loaded";
  std::string error;
  for (const auto& asset : load.Result()) {
    try {
      env.CheckModule(asset->Text(), Keelson::ScriptCacheKey(*asset));
    } catch (const keelson::js::ScriptError& e) {
      error = std::string(e.what()) + "\n" + e.ScriptStack();
      break;
    }
  }
  Keelson::ResourceManager::ReleaseLoad(load);
  co_return error;
}

}  // namespace

void ScriptHotReload::Watch(const std::filesystem::path& folder) {
  watch_ = std::make_unique<FolderWatch>(folder);
  EngineLog::Info("ScriptHotReload: watching " + folder.string() + " for script changes");
}

void ScriptHotReload::OnFrame(const keelson::engine::FrameStep&) {
  if (!watch_) return;
  for (const std::string& change : watch_->TakeChanges())
    if (change.ends_with(".js") && !pending_) {
      pending_ = true;
      pendingFile_ = change;
    }
  if (!pending_ || (reload_.Valid() && !reload_.IsDone())) return;
  pending_ = false;
  reload_ = Reload(pendingFile_);
}

Task<> ScriptHotReload::Reload(std::string changed) {
  const keelson::engine::Handle<ScriptHotReload> self = GetTypedHandle<ScriptHotReload>();
  if (const std::shared_ptr<keelson::js::Environment> env = JsManager::Instance()->jsEnv) {
    const std::string error = co_await FirstScriptError(*env);
    if (!self) co_return;
    if (!error.empty()) {
      EngineLog::Error("ScriptHotReload: " + changed +
                       " changed, but the scripts do not compile; the running " + "game is kept: " + error);
      co_return;
    }
  }
  EngineLog::Info("ScriptHotReload: " + changed + " changed; restarting the scripts");
  try {
    co_await JsManager::Instance()->StartGame();
  } catch (const std::exception& e) {
    EngineLog::Error("ScriptHotReload: the restart failed: " + std::string(e.what()));
  }
}
