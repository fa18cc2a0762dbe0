#pragma once
// The globals every environment gets besides `native`: console, timers and require.
#include <jsapi.h>

#include <string>

namespace keelson::js {
class TypeRegistry;
}

namespace keelson::js::detail {

bool DefineConsole(JSContext* cx, JS::HandleObject global);
bool DefineTimers(JSContext* cx, JS::HandleObject global);
// `require` for the module at `modulePath` ("" for code outside any module).
JSObject* NewRequireFunction(JSContext* cx, const std::string& modulePath);
// The runtime's own script-visible types: ByteArray, StringArray, Engine.Yieldable, Engine.Routine.
void AddBuiltinTypes(TypeRegistry& registry);
// The bases of what routines yield (script_routine.cpp).
void AddRoutineTypes(TypeRegistry& registry);

}  // namespace keelson::js::detail
