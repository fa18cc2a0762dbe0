// setTimeout/setInterval/clearTimeout/clearInterval. Timers run in the environment's tick; extra
// arguments are passed to the callback. Both kinds share one id space, as in browsers.
#include <js/Conversions.h>

#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/globals_internal.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

template <bool Repeat>
void SetTimer(JSContext* cx, JS::CallArgs& args) {
  if (!args.get(0).isObject() || !JS::IsCallable(&args[0].toObject()))
    throw BindingError(ErrorKind::TypeError, "the callback must be a function");
  double delay = 0;
  if (args.length() > 1 && !JS::ToNumber(cx, args[1], &delay)) throw PendingException();
  JS::RootedObject callback(cx, &args[0].toObject());
  args.rval().setNumber(EnvironmentState::Current(cx).AddTimer(callback, delay, Repeat, args, 2));
}

void ClearTimer(JSContext* cx, JS::CallArgs& args) {
  args.rval().setUndefined();
  if (!args.get(0).isNumber()) return;  // clearTimeout(undefined) is allowed and does nothing
  const double id = args[0].toNumber();
  if (id >= 1 && id <= UINT32_MAX) EnvironmentState::Current(cx).ClearTimer(static_cast<uint32_t>(id));
}

const JSFunctionSpec kTimerFunctions[] = {
    JS_FN("setTimeout", &Trampoline<&SetTimer<false>>, 2, 0),
    JS_FN("setInterval", &Trampoline<&SetTimer<true>>, 2, 0),
    JS_FN("clearTimeout", &Trampoline<&ClearTimer>, 1, 0),
    JS_FN("clearInterval", &Trampoline<&ClearTimer>, 1, 0),
    JS_FS_END,
};

}  // namespace

bool DefineTimers(JSContext* cx, JS::HandleObject global) {
  return JS_DefineFunctions(cx, global, kTimerFunctions);
}

}  // namespace keelson::js::detail
