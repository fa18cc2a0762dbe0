// Spans of the frame profiler from script: Engine.Profiler.Begin("name") ... Engine.Profiler.End().
#include "platform/engine/profiler.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/engine_bindings.h"

namespace keelson::js {

// The dotted name makes this native.Engine.Profiler once BuildNativeRoot has run. Spans nest:
// after Begin("a") and Begin("b"), the first End closes b and the second closes a, so script
// should pair each Begin with an End.
void RegisterProfilerTypes(TypeRegistry& registry) {
  AddType<engine::Profiler>(registry, "Engine.Profiler", [](ClassBuilder<engine::Profiler>& c) {
    c.property<&engine::Profiler::Enabled>("enabled")
        .method<&engine::Profiler::Begin>("Begin", {"name"})
        .method<&engine::Profiler::End>("End")
        .doc("", "Spans of script time in the frame profile that keelson run --trace writes")
        .doc("Begin", "Opens a span; the innermost open one is closed by End")
        .doc("End", "Closes the innermost open span")
        .doc("enabled", "Whether a trace is being written");
  });
}

}  // namespace keelson::js
