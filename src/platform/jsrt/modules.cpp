// CommonJS modules. require(name) asks the loader for name + ".js"; "./" and "../" names resolve
// against the requiring module's folder, others from the top. A module's exports are cached before
// its body runs, so a cycle sees the exports as they stand (as CommonJS does); a module whose body
// throws is forgotten, so the next require runs it again. require('native') is the native root.
#include <jsfriendapi.h>

#include <vector>

#include "platform/engine/message_name.h"
#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/globals_internal.h"
#include "platform/jsrt/module_compile.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

// Empty parts are kept, and the loop runs once more at the very end: "a//b" gives "a", "", "b",
// and "" gives one empty part. The result therefore always has an element, which the pop_back in
// ResolveModulePath relies on when the requiring path is empty.
std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// From "ui/menu/main.js", "../list" starts as ui, menu; ".." drops menu, and the result is
// "ui/list.js". A name without a leading dot starts from nothing, but dots inside it still count:
// "a/../b" is "b.js".
std::string ResolveModulePath(const std::string& fromPath, const std::string& name) {
  const bool relative = name == "." || name == ".." || name.starts_with("./") || name.starts_with("../");
  std::vector<std::string> resolved;
  if (relative) {
    resolved = Split(fromPath);
    resolved.pop_back();  // the requiring module's own file name
  }
  for (const std::string& part : Split(name)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Checked before the pop, since popping an empty vector is undefined.
      if (resolved.empty())
        throw BindingError(ErrorKind::Error,
                           "Cannot find module '" + engine::MessageName(name) + "'" +
                               (fromPath.empty() ? "" : " from '" + engine::MessageName(fromPath) + "'") +
                               ": it leads outside the module root",
                           false);
      resolved.pop_back();
      continue;
    }
    resolved.push_back(part);
  }
  // Reached by names that leave no part at all, such as "", "/" or a "." required from a top-level
  // module.
  if (resolved.empty())
    throw BindingError(ErrorKind::Error, "Cannot find module '" + engine::MessageName(name) + "'", false);
  std::string path;
  for (const std::string& part : resolved) path += (path.empty() ? "" : "/") + part;
  // "list.js" stays as it is, while "data.json" becomes "data.json.js".
  if (!path.ends_with(".js")) path += ".js";
  return path;
}

// A top-level module has an empty string as its __dirname, not ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The base path comes from the function's own slot, not from the caller, so a require handed to
// another module still resolves against the module it was made for.
void RequireBody(JSContext* cx, JS::CallArgs& args) {
  if (!args.get(0).isString()) throw BindingError(ErrorKind::TypeError, "the module name must be a string");
  const std::string name = ToUtf8(cx, args[0].toString());
  const JS::Value& from = ::js::GetFunctionNativeReserved(&args.callee(), 0);
  const std::string fromPath = ToUtf8(cx, from.toString());
  if (!EnvironmentState::Current(cx).Require(cx, fromPath, name, args.rval())) throw PendingException();
}

}  // namespace

// RequireBody reads slot 0 as a string without checking it, so the slot must be filled before
// script can reach the function.
JSObject* NewRequireFunction(JSContext* cx, const std::string& modulePath) {
  JS::RootedObject require(cx, JS_GetFunctionObject(::js::NewFunctionWithReserved(
                                   cx, &Trampoline<&RequireBody>, 1, 0, "require")));
  if (!require) return nullptr;
  JS::RootedValue path(cx);
  Convert<std::string>::To(cx, modulePath, &path);
  ::js::SetFunctionNativeReserved(require, 0, path);
  return require;
}

// Fails in two ways: by throwing BindingError, or by returning false with a script exception
// pending, which RequireBody turns into PendingException.
bool EnvironmentState::Require(JSContext* cx, const std::string& fromPath, const std::string& name,
                               JS::MutableHandleValue out) {
  // Compared before any resolving, so the loader is not asked for this name; "./native" still
  // names an ordinary module file.
  if (name == "native") {
    out.setObject(*nativeRoot_);
    return true;
  }
  // Mapped before the lookup, so that two names for one module share one entry and its body runs
  // once.
  const std::string path = options_.loader->ModuleId(ResolveModulePath(fromPath, name));
  JS::RootedObject module(cx);
  if (auto it = modules_.find(path); it != modules_.end()) {
    module = it->second;
    // Read from the module object each time, because the body may replace module.exports after the
    // entry was made.
    return JS_GetProperty(cx, module, "exports", out);
  }
  if (!options_.loader->FileExists(path))
    throw BindingError(
        ErrorKind::Error,
        "Cannot find module '" + engine::MessageName(name) + "' (" + engine::MessageName(path) + ")", false);
  std::string debugPath;
  const std::string source = options_.loader->ReadFile(path, debugPath);
  // The environment may have been disposed while the loader was reading; nothing may be built or
  // run in it after that.
  if (disposed_) throw BindingError(ErrorKind::Error, "the script environment has been disposed", false);

  JS::RootedObject exports(cx, JS_NewPlainObject(cx));
  module = JS_NewPlainObject(cx);
  JS::RootedValue pathValue(cx), folderValue(cx);
  Convert<std::string>::To(cx, path, &pathValue);
  Convert<std::string>::To(cx, FolderOf(path), &folderValue);
  JS::RootedObject require(cx, NewRequireFunction(cx, path));
  if (!exports || !module || !require ||
      !JS_DefineProperty(cx, module, "exports", exports, JSPROP_ENUMERATE) ||
      !JS_DefineProperty(cx, module, "id", pathValue, JSPROP_ENUMERATE) ||
      !JS_DefineProperty(cx, module, "filename", pathValue, JSPROP_ENUMERATE) ||
      !JS_DefineProperty(cx, module, "loaded", JS::FalseHandleValue, JSPROP_ENUMERATE))
    return false;

  // The debug path serves compiling alone: error places and the cache key. The module's id, its
  // __filename and its relative requires keep `path`.
  const std::string file = debugPath.empty() ? path : debugPath;
  JS::RootedFunction body(cx,
                          CompileModuleBody(cx, file, source, options_.compiledCache.get(), moduleCounts_));
  if (!body) return false;

  // Entered after compiling, so a syntax error leaves no entry to take back, and before the call,
  // so that a cycle finds it.
  modules_[path] = module;
  JS::RootedValueArray<5> argv(cx);
  argv[0].setObject(*exports);
  argv[1].setObject(*require);
  argv[2].setObject(*module);
  argv[3].set(pathValue);
  argv[4].set(folderValue);
  JS::RootedValue result(cx);
  // The first object argument is `this`: at the top of a module, `this` is the initial exports
  // object.
  if (!JS_CallFunction(cx, exports, body, argv, &result)) {
    // Erased by key, as nested requires may have changed the map meanwhile. Modules the body had
    // already loaded stay.
    modules_.erase(path);
    return false;
  }
  if (!JS_SetProperty(cx, module, "loaded", JS::TrueHandleValue)) return false;
  // The body may have assigned module.exports, so the `exports` made above may no longer be the
  // result.
  return JS_GetProperty(cx, module, "exports", out);
}

}  // namespace keelson::js::detail
