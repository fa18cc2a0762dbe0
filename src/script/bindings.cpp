// JsManager as scripts see it. SceneSingleton<JsManager> is not a registered type of its own, so the
// members JsManager inherits from it (Instance, Startup, DestroySelf) are declared here; its base as
// scripts see it is Engine.Component. jscache crosses as a plain object of module path -> text: a
// frozen copy when read, the whole cache replaced when assigned.
#include "script/bindings.h"

#include <string>

#include "platform/jsrt/binding.h"
#include "script/js_manager.h"

using ScriptCache = decltype(JsManager::jscache);

namespace keelson::js {

// The cache is a record whose messages speak of module paths and script texts.
struct ScriptCacheNames {
  static constexpr const char* kObject = "an object of module path to script text";
  static constexpr const char* kValue = "script text";
  static constexpr const char* kKey = "path";
};
template <>
struct Convert<ScriptCache> : RecordConvert<ScriptCache, ScriptCacheNames> {};

}  // namespace keelson::js

namespace Keelson {
namespace {

namespace js = keelson::js;

ScriptCache JsCacheOf(const JsManager& manager) { return manager.jscache; }
void SetJsCache(JsManager& manager, ScriptCache cache) { manager.jscache = std::move(cache); }

void BindJsManager(js::ClassBuilder<JsManager>& c) {
  c.base<keelson::engine::Component>()
      .property<&JsManager::Instance>("Instance")
      .method<&JsManager::Startup>("Startup")
      .method<&JsManager::DestroySelf>("DestroySelf")
      .method<&JsManager::GetJsEnv>("GetJsEnv")
      .method<&JsManager::StartGame>("StartGame")
      .method<&JsManager::Dispose>("Dispose")
      .property<&JsManager::JsOnApplicationQuit>("JsOnApplicationQuit")
      .property<&JsManager::JsOnDispose>("JsOnDispose")
      .property<&JsManager::JsOnUpdate>("JsOnUpdate")
      .extensionProperty<&JsCacheOf, &SetJsCache>("jscache")
      .doc("", "The life of the script environment: preload of the label \"JS\", start, tick, restart")
      .doc("Instance", "The one manager, made on first use")
      .doc("Startup", "Does nothing: brings the manager into being at a chosen moment")
      .doc("DestroySelf", "Disposes the manager and destroys its object at the end of the frame")
      .doc("GetJsEnv", "The script environment, or null when none runs")
      .doc("StartGame", "Ends the environment there is, preloads, makes a new one and runs require('bundle')")
      .doc("Dispose", "Calls JsOnDispose, then ends the environment")
      .doc("JsOnApplicationQuit", "Called when the application quits")
      .doc("JsOnDispose", "Called before the environment is ended (a restart keeps it)")
      .doc("JsOnUpdate", "Called every frame after the environment's tick")
      .doc("jscache", "Module path (\"ui/launch.js\") to script text; a copy on every read");
}

}  // namespace

void RegisterScriptTypes(js::TypeRegistry& registry) {
  // What GetJsEnv hands out: the environment the script runs in, with nothing to call on it.
  js::AddType<js::Environment>(registry, "Jsrt.Environment", [](js::ClassBuilder<js::Environment>& c) {
    c.doc("", "The script environment the game runs in; nothing to call on it");
  });
  js::AddType<JsManager>(registry, "JsManager", &BindJsManager);
}

}  // namespace Keelson
