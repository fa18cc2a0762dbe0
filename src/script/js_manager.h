#pragma once
// JsManager: the life of the script environment. StartGame preloads every script of the label "JS"
// into jscache, creates the environment (which registers every script-visible type) and evaluates
// "require('bundle')"; from then on the environment is ticked every frame and the script hears of
// updates, disposal and quit through the three callbacks it installs.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/scene_singleton.h"
#include "platform/engine/task.h"
#include "platform/jsrt/environment.h"
#include "platform/ui/ui_snapshot.h"
#include "script/compiled_script_folder.h"

class JsManager : public SceneSingleton<JsManager> {
 public:
  // The script debugger's port: open in development builds (KEELSON_STAGING), closed in release ones.
#ifdef KEELSON_STAGING
  static constexpr int kDebuggerPort = 8080;
#else
  static constexpr int kDebuggerPort = 0;
#endif
  // Where and how the debugger of the next environment listens (the host's command line may change
  // the port, wait for a client, or name the content folder).
  keelson::js::debugger::DebuggerOptions debuggerOptions = [] {
    keelson::js::debugger::DebuggerOptions options;
    options.port = kDebuggerPort;
    return options;
  }();

  // Bytes the compiled script cache may hold; the entries used least recently make room.
  uint64_t compiledScriptCacheBytes = CompiledScriptFolder::kDefaultMaxBytes;
  // What the script of the next environment may take: time per call from the host, memory. When it
  // runs out of memory the run ends (exit code 1).
  keelson::js::ScriptLimits scriptLimits;

  // Shared so that a frame's tick keeps the environment it ticks while the script restarts itself.
  std::shared_ptr<keelson::js::Environment> jsEnv;
  // Module path ("util.js") -> script text; ordinal (case-sensitive) keys.
  std::map<std::string, std::string, std::less<>> jscache;
  // Set by the script; a restart keeps them, the new script is expected to set them again.
  std::function<void()> JsOnApplicationQuit;
  std::function<void()> JsOnDispose;
  std::function<void()> JsOnUpdate;

  keelson::js::Environment* GetJsEnv() const { return jsEnv.get(); }
  // Ends the environment there is, then preloads, creates a new one and evaluates the entry module.
  // A failure of that evaluation is logged with its file and line and otherwise dropped.
  keelson::engine::Task<> StartGame();
  // Tells the script (JsOnDispose), then disposes the environment and takes away what it added to
  // the UI: the packages it registered and what it put on the root (not what scene panels show). A
  // start still under way ends without making one.
  void Dispose() override;

 protected:
  void Init() override;
  void OnFrame(const keelson::engine::FrameStep& step) override;
  void OnApplicationQuit(const keelson::engine::QuitInfo& info) override;

 private:
  keelson::engine::Task<> InitJsEnv(uint64_t start);
  void EvaluateEntryModule();

  // Counts StartGame and Dispose calls: a start overtaken by either while it waited stops there.
  uint64_t starts_ = 0;
  // The UI as it was before the environment there is began.
  std::optional<keelson::ui::UiSnapshot> uiBefore_;
};
