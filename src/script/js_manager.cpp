#include "script/js_manager.h"

#include <exception>
#include <utility>

#include "core/build_settings.h"
#include "logging/log.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/stack_trace.h"
#include "platform/jsrt/binding_callback.h"
#include "platform/jsrt/script_error.h"
#include "script/auto_static_code_register.h"
#include "script/js_loader.h"
#include "script/preload_js.h"

using keelson::engine::EngineLog;
using keelson::engine::Handle;
using keelson::engine::Task;

namespace {

// The callbacks outlive the environment whose script set them. One made from a function of a
// disposed environment can only fail when called (and would fail every restart, every frame), so it
// counts as unset until the new script sets its own.
bool IsSet(const std::function<void()>& callback) {
  if (!callback) return false;
  if (callback.target_type() != typeid(keelson::js::detail::ScriptFunction<void>)) return true;
  return keelson::js::detail::ScriptFunctionOf(callback) != nullptr;
}

}  // namespace

void JsManager::Init() { SceneSingleton::Init(); }

Task<> JsManager::StartGame() {
  Dispose();
  const uint64_t start = ++starts_;
  const Handle<JsManager> self = GetTypedHandle<JsManager>();
  co_await InitJsEnv(start);
  if (!self || start != starts_) co_return;
  if (jsEnv) EvaluateEntryModule();
}

Task<> JsManager::InitJsEnv(uint64_t start) {
  const Handle<JsManager> self = GetTypedHandle<JsManager>();
  co_await Keelson::PreloadJS(Keelson::AddressableConfig::JSLable);
  // The preload took frames: the manager may be gone, or a later StartGame may have taken over.
  if (!self || start != starts_) co_return;

  keelson::js::EnvironmentOptions options;
  options.loader = std::make_shared<JsLoader>();
  options.compiledCache = std::make_shared<CompiledScriptFolder>(CompiledScriptFolder::BesideContentCache(),
                                                                 compiledScriptCacheBytes);
  options.debugger = debuggerOptions;
  options.registerTypes = &Keelson::AutoStaticCodeRegister::Register;
  options.onNativeFailure = [](std::string_view message, std::string_view nativeStack) {
    KEELSON_LOG_DEBUG(Keelson::LogGroups::Engine,
                      "a native failure reached the script: " + std::string(message) + "\n" + std::string(nativeStack));
  };
  uiBefore_ = keelson::ui::UiSnapshot::Take();
  options.limits = scriptLimits;
  // The script has already been stopped and the engine has said so; a game without memory cannot go on.
  options.onOutOfMemory = [] {
    EngineLog::Error("JsManager: the game's script ran out of memory; the run ends");
    keelson::engine::Application::Quit(1);
  };
  jsEnv = std::make_shared<keelson::js::Environment>(std::move(options));
}

void JsManager::EvaluateEntryModule() {
  const std::shared_ptr<keelson::js::Environment> env = jsEnv;
  try {
    env->Evaluate("require('bundle')", "chunk");
  } catch (const keelson::js::ScriptError& e) {
    // Dropped as far as StartGame goes; the developer still needs to see where it broke.
    std::string text = "JsManager: the entry module bundle failed: " + std::string(e.what());
    if (!e.ScriptStack().empty()) text += "\n" + e.ScriptStack();
    EngineLog::Write(keelson::engine::LogType::Error, text, e.ScriptStack());
  }
  const keelson::js::ModuleCounts& modules = env->Modules();
  std::string counts = "JsManager: modules started: " + std::to_string(modules.compiled) + " compiled, " +
                       std::to_string(modules.fromCache) + " from the compiled cache";
  if (modules.refused > 0) counts += ", " + std::to_string(modules.refused) + " cache entries refused";
  if (modules.engineCodeFromCache) counts += "; the engine's built-in code from the compiled cache";
  EngineLog::Info(counts);
}

void JsManager::Dispose() {
  SceneSingleton::Dispose();
  ++starts_;  // a start still preloading must not bring an environment back after this
  if (IsSet(JsOnDispose)) JsOnDispose();
  if (!jsEnv) return;
  try {
    jsEnv->Dispose();
    jsEnv.reset();
  } catch (const std::exception& e) {
    const auto* script = dynamic_cast<const keelson::js::ScriptError*>(&e);
    EngineLog::Error("js exception : " + std::string(e.what()) + "\n " +
                     (script ? script->ScriptStack() : keelson::engine::CaptureStackTrace()));
  }
  // The next environment registers its packages and builds its screens again.
  if (uiBefore_) std::exchange(uiBefore_, std::nullopt)->ReleaseAdded();
}

void JsManager::OnFrame(const keelson::engine::FrameStep&) {
  const std::shared_ptr<keelson::js::Environment> env = jsEnv;
  if (!env) return;
  env->Tick();
  if (IsSet(JsOnUpdate)) JsOnUpdate();
}

void JsManager::OnApplicationQuit(const keelson::engine::QuitInfo&) {
  if (jsEnv && IsSet(JsOnApplicationQuit)) JsOnApplicationQuit();
}
