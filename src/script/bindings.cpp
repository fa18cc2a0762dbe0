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
      .property<&JsManager::Instance>("Instance", "The one manager, made on first use")
      .method<&JsManager::Startup>("Startup", {},
                                   "Does nothing: brings the manager into being at a chosen moment")
      .method<&JsManager::DestroySelf>("DestroySelf", {},
                                       "Disposes the manager and destroys its object at the end of the frame")
      .method<&JsManager::GetJsEnv>("GetJsEnv", {}, "The script environment, or null when none runs")
      .method<&JsManager::StartGame>(
          "StartGame", {},
          "Ends the environment there is, preloads, makes a new one and runs require('bundle')")
      .method<&JsManager::Dispose>("Dispose", {}, "Calls JsOnDispose, then ends the environment")
      .property<&JsManager::JsOnApplicationQuit>("JsOnApplicationQuit", "Called when the application quits")
      .property<&JsManager::JsOnDispose>("JsOnDispose",
                                         "Called before the environment is ended (a restart keeps it)")
      .property<&JsManager::JsOnUpdate>("JsOnUpdate", "Called every frame after the environment's tick")
      .extensionProperty<&JsCacheOf, &SetJsCache>(
          "jscache", "Module path (\"ui/launch.js\") to script text; a copy on every read")
      .doc("The life of the script environment: preload of the label \"JS\", start, tick, restart");
}

}  // namespace

void RegisterScriptTypes(js::TypeRegistry& registry) {
  // What GetJsEnv hands out: the environment the script runs in, with nothing to call on it.
  js::AddType<js::Environment>(registry, "Jsrt.Environment", [](js::ClassBuilder<js::Environment>& c) {
    c.doc("The script environment the game runs in; nothing to call on it");
  });
  js::AddType<JsManager>(registry, "JsManager", &BindJsManager);
}

}  // namespace Keelson
