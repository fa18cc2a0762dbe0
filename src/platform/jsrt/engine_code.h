#pragma once
// The engine's built-in code (the part of the standard library written in JavaScript) is compiled
// from source every time a context is created, which costs more than compiling a game's modules.
// With a compiled cache it is kept there like a module, under the engine library's own build id, and
// decoded instead.
#include <jsapi.h>

#include "platform/jsrt/compiled_cache.h"

namespace keelson::js::detail {

// Whether the engine library carries a build id; without one its compiled code is never kept, since
// nothing would tell an entry of another build of the library apart.
bool EngineLibraryIdentified();

// JS::InitSelfHostedCode through `cache` (may be null). `fromCache` tells whether it was decoded.
bool InitEngineCode(JSContext* cx, CompiledCache* cache, bool& fromCache);

}  // namespace keelson::js::detail
