// console.log/info/warn/error write to the engine log: the arguments joined by spaces; an error
// carries the script stack of the call as the message's stack trace, the others none.
#include <jsfriendapi.h>

#include "platform/engine/engine_log.h"
#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/globals_internal.h"
#include "platform/jsrt/script_failure_internal.h"

namespace keelson::js::detail {

namespace {

template <engine::LogType Type>
bool Write(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::string text;
  for (unsigned i = 0; i < args.length(); ++i) {
    if (i > 0) text += ' ';
    text += DescribeValue(cx, args[i]);
  }
  try {
    engine::EngineLog::Write(Type, text, Type == engine::LogType::Error ? CurrentStackText(cx) : std::string());
  } catch (...) {
    return ReportCaughtException(cx, args);
  }
  args.rval().setUndefined();
  return true;
}

// log and info share one instantiation, so their messages carry the same type.
const JSFunctionSpec kConsoleFunctions[] = {
    JS_FN("log", &Write<engine::LogType::Log>, 0, JSPROP_ENUMERATE),
    JS_FN("info", &Write<engine::LogType::Log>, 0, JSPROP_ENUMERATE),
    JS_FN("warn", &Write<engine::LogType::Warning>, 0, JSPROP_ENUMERATE),
    JS_FN("error", &Write<engine::LogType::Error>, 0, JSPROP_ENUMERATE),
    JS_FS_END,
};

}  // namespace

bool DefineConsole(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject console(cx, JS_NewPlainObject(cx));
  // Each step runs only if the one before succeeded. Attributes of 0 keep `console` out of
  // enumeration of the global.
  return console && JS_DefineFunctions(cx, console, kConsoleFunctions) &&
         JS_DefineProperty(cx, global, "console", console, 0);
}

}  // namespace keelson::js::detail
