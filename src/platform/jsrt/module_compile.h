#pragma once
// A CommonJS module's body as a function of (exports, require, module, __filename, __dirname). The
// body is compiled as a script that evaluates to that function, because the engine can encode a
// script's compiled form (a stencil) but not a function's; with a cache, that form is taken from it
// when there and put there when not.
#include <jsapi.h>

#include <string>
#include <string_view>

#include "platform/jsrt/compiled_cache.h"

namespace keelson::js::detail {

// Null with an exception pending (a syntax error names `file` and its line).
JSFunction* CompileModuleBody(JSContext* cx, const std::string& file, std::string_view source,
                              CompiledCache* cache, ModuleCounts& counts);

// Compiles without running, caching or counting: false with the syntax error pending.
bool CheckModuleBody(JSContext* cx, const std::string& file, std::string_view source);

}  // namespace keelson::js::detail
