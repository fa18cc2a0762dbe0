// JsManager as scripts see it. SceneSingleton<JsManager> is not a registered type of its own, so the
// members JsManager inherits from it (Instance, Startup, DestroySelf) are declared here; its base as
// scripts see it is Engine.Component. jscache crosses as a plain object of module path -> text: a
// frozen copy when read, the whole cache replaced when assigned.
#include "script/bindings.h"

#include <jsfriendapi.h>

#include <string>

#include "platform/jsrt/binding.h"
#include "script/js_manager.h"

using ScriptCache = decltype(JsManager::jscache);

namespace keelson::js {

template <>
struct Convert<ScriptCache> {
  static bool Matches(JSContext*, JS::HandleValue v) { return v.isObject() && !detail::HolderOf(v); }
  static ScriptCache From(JSContext* cx, JS::HandleValue v) {
    if (!Matches(cx, v)) detail::ThrowWrongKind("an object of module path to script text", v);
    JS::RootedObject object(cx, &v.toObject());
    JS::RootedIdVector ids(cx);
    if (!::js::GetPropertyKeys(cx, object, JSITER_OWNONLY, &ids)) throw detail::PendingException();
    ScriptCache cache;
    JS::RootedValue key(cx), text(cx);
    for (size_t i = 0; i < ids.length(); ++i) {
      if (!JS_IdToValue(cx, ids[i], &key) || !JS_GetPropertyById(cx, object, ids[i], &text))
        throw detail::PendingException();
      const std::string path = Convert<std::string>::From(cx, key);
      if (!text.isString())
        throw detail::BindingError(detail::ErrorKind::TypeError,
                                   "the script text of " + path + " is not a string");
      cache.emplace(path, Convert<std::string>::From(cx, text));
    }
    return cache;
  }
  static void To(JSContext* cx, const ScriptCache& cache, JS::MutableHandleValue out) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object) throw detail::PendingException();
    JS::RootedValue text(cx);
    for (const auto& [path, source] : cache) {
      Convert<std::string>::To(cx, source, &text);
      if (!JS_DefineProperty(cx, object, path.c_str(), text, JSPROP_ENUMERATE))
        throw detail::PendingException();
    }
    if (!JS_FreezeObject(cx, object)) throw detail::PendingException();
    out.setObject(*object);
  }
  static TypeRef Describe() { return PrimitiveType("{ [path: string]: string }"); }
};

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
      .extensionProperty<&JsCacheOf, &SetJsCache>("jscache");
}

}  // namespace

void RegisterScriptTypes(js::TypeRegistry& registry) {
  // What GetJsEnv hands out: the environment the script runs in, with nothing to call on it.
  js::AddType<js::Environment>(registry, "Jsrt.Environment", [](js::ClassBuilder<js::Environment>&) {});
  js::AddType<JsManager>(registry, "JsManager", &BindJsManager);
}

}  // namespace Keelson
