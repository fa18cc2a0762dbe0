// Spans of the frame profiler from script: Engine.Profiler.Begin("name") ... Engine.Profiler.End().
#include "platform/engine/profiler.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/engine_bindings.h"

namespace keelson::js {

// Spans pair by nesting, not by name: after Begin("a") and Begin("b"), the first End closes "b".
// Script that may throw in between needs its End in a finally block, or later Ends close the wrong
// span.
void RegisterProfilerTypes(TypeRegistry& registry) {
  AddType<engine::Profiler>(registry, "Engine.Profiler", [](ClassBuilder<engine::Profiler>& c) {
    c.property<&engine::Profiler::Enabled>("enabled", "Whether a trace is being written")
        .method<&engine::Profiler::Begin>("Begin", {"name"},
                                          "Opens a span; the innermost open one is closed by End")
        .method<&engine::Profiler::End>("End", {}, "Closes the innermost open span")
        .doc("Spans of script time in the frame profile that keelson run --trace writes");
  });
}

}  // namespace keelson::js
