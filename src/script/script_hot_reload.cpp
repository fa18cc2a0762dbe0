/*
 * Restarts the scripts when watched files change, but only once the new texts have passed a trial
 * compile. OnFrame collects changed script paths in pending_ and, when no reload is running, hands
 * the whole batch to Reload. Reload asks WhyNotRestart about the content as it is now, then either
 * logs the reason and leaves the running environment alone or calls JsManager::StartGame. Watch
 * has to come first, since OnFrame does nothing without a watcher.
 */
#include "script/script_hot_reload.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "content/resource_manager.h"
#include "core/build_settings.h"
#include "platform/engine/engine_log.h"
#include "platform/jsrt/script_error.h"
#include "script/js_manager.h"
#include "script/preload_js.h"

using keelson::engine::EngineLog;
using keelson::engine::Task;

namespace {

// Why the scripts cannot restart as they are now, as the log says it ("" when they can): a script
// that does not compile, or a changed file the content does not hold (the loose folder is scanned
// when the content opens, so a script added since is not in the label).
Task<std::string> WhyNotRestart(keelson::js::Environment& env, std::filesystem::path folder,
                                std::vector<std::string> changed) {
  Keelson::TextAssetsLoad load =
      co_await Keelson::ResourceManager::LoadAllTextAssets(Keelson::AddressableConfig::JSLable);
  if (load.Status() != keelson::assets::OperationStatus::Succeeded)
    co_return "the scripts could not be loaded: " + load.Error();
  std::string reason;
  for (const std::string& path : changed) {
    std::error_code ec;
    const bool known = std::any_of(load.Result().begin(), load.Result().end(),
                                   [&](const auto& asset) { return asset->Path() == path; });
    // An unknown path that is gone from the disk is a deletion and does not block the restart.
    // With the error_code overload a failing query counts as "not there" instead of throwing.
    if (!known && std::filesystem::exists(folder / path, ec)) {
      reason =
          path + " is a new script, and scripts are found when the content opens: restart keelson to add it";
      break;
    }
  }
  for (const auto& asset : load.Result()) {
    // The first reason found settles the answer, so the log names one problem at a time and
    // nothing is compiled after a new file was found.
    if (!reason.empty()) break;
    try {
      env.CheckModule(asset->Text(), Keelson::ScriptCacheKey(*asset));
    } catch (const keelson::js::ScriptError& e) {
      reason = "the scripts do not compile: " + std::string(e.what()) + "\n" + e.ScriptStack();
    }
  }
  Keelson::ResourceManager::ReleaseLoad(load);
  co_return reason;
}

std::string Joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + path;
  return text;
}

}  // namespace

void ScriptHotReload::Watch(const std::filesystem::path& folder) {
  watch_ = std::make_unique<FolderWatch>(folder);
  folder_ = folder;
  EngineLog::Info("ScriptHotReload: watching " + folder.string() + " for script changes");
}

void ScriptHotReload::OnFrame(const keelson::engine::FrameStep&) {
  if (!watch_) return;
  for (std::string& change : watch_->TakeChanges())
    if (change.ends_with(".js") && std::find(pending_.begin(), pending_.end(), change) == pending_.end())
      pending_.push_back(std::move(change));
  // Changes seen during a reload stay in pending_ and go out together as the next batch.
  if (pending_.empty() || (reload_.Valid() && !reload_.IsDone())) return;
  reload_ = Reload(std::exchange(pending_, {}));
}

Task<> ScriptHotReload::Reload(std::vector<std::string> changed) {
  // Taken before the wait, because this component may be destroyed while the scripts load; no
  // member may be used after the co_await until the handle is checked.
  const keelson::engine::Handle<ScriptHotReload> self = GetTypedHandle<ScriptHotReload>();
  // The shared pointer keeps the environment alive across the wait, even if JsManager drops it
  // meanwhile. With no environment there is no running game to protect, so the restart goes ahead
  // unchecked.
  if (const std::shared_ptr<keelson::js::Environment> env = JsManager::Instance()->jsEnv) {
    const std::string reason = co_await WhyNotRestart(*env, folder_, changed);
    if (!self) co_return;
    if (!reason.empty()) {
      EngineLog::Error("ScriptHotReload: " + Joined(changed) + " changed; the running game is kept, as " +
                       reason);
      co_return;
    }
  }
  EngineLog::Info("ScriptHotReload: " + Joined(changed) + " changed; restarting the scripts");
  try {
    co_await JsManager::Instance()->StartGame();
  } catch (const std::exception& e) {
    EngineLog::Error("ScriptHotReload: the restart failed: " + std::string(e.what()));
  }
}
