// Keelson.Diagnostics: the host's live counts and memory for a game's own leak checks and for the
// endurance run (tools/soak-host). CollectGarbage first for counts that only hold what is reachable.
#include "script/diagnostics_bindings.h"

#include "debugconsole/process_memory.h"
#include "net/tservice.h"
#include "platform/assets/content_system.h"
#include "platform/engine/engine.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/environment.h"
#include "script/js_manager.h"

namespace Keelson {
namespace {

// Static functions only, with no state: each read asks the owning subsystem again, so two
// properties read in a row are two separate moments. Counts and sizes are returned as double,
// which holds whole numbers exactly up to 2^53.
struct Diagnostics {
  static keelson::js::Environment* Script() {
    // Asked for on each use rather than kept, because a restart of the game replaces the
    // environment.
    return JsManager::Instance()->GetJsEnv();
  }
  static void CollectGarbage() {
    if (auto* env = Script()) env->CollectGarbage();
  }
  static double ResidentBytes() { return static_cast<double>(Bramble::Debuger::ReadProcessMemory().resident); }
  // Without an environment this is 0, as is the held object count, so a 0 here can mean that no
  // script runs rather than an empty heap.
  static double ScriptHeapBytes() { return Script() ? static_cast<double>(Script()->HeapBytes()) : 0; }
  static double ScriptHeldObjects() { return Script() ? static_cast<double>(Script()->HeldNativeObjects()) : 0; }
  static double EngineObjects() {
    // Exists is asked before Current, so that a missing engine reads as 0; LoadedAssets does the
    // same for the content system.
    return keelson::engine::Engine::Exists() ? static_cast<double>(keelson::engine::Engine::Current().ObjectCount())
                                             : 0;
  }
  static double Channels() { return static_cast<double>(TService::Instance()->ChannelCount()); }
  static double LoadedAssets() {
    return keelson::assets::ContentSystem::Exists()
               ? static_cast<double>(keelson::assets::ContentSystem::Current().LoadedAssetCount())
               : 0;
  }
};

}  // namespace

void RegisterDiagnosticsTypes(keelson::js::TypeRegistry& registry) {
  keelson::js::AddType<Diagnostics>(
      registry, "Keelson.Diagnostics", [](keelson::js::ClassBuilder<Diagnostics>& c) {
        // A method, while the counts are properties, so reading a count never triggers a
        // collection. A leak check therefore calls it before each reading: 120 held objects after
        // one collection and 125 after the next mean five more are still held.
        c.method<&Diagnostics::CollectGarbage>(
             "CollectGarbage", {},
             "A full collection of the script heap, so that the counts hold only what is reachable")
            .property<&Diagnostics::ResidentBytes>("residentBytes", "The process's resident memory")
            .property<&Diagnostics::ScriptHeapBytes>("scriptHeapBytes", "The script heap in use")
            .property<&Diagnostics::ScriptHeldObjects>("scriptHeldObjects",
                                                       "Native objects that scripts hold")
            .property<&Diagnostics::EngineObjects>("engineObjects", "The engine's live objects")
            .property<&Diagnostics::Channels>("channels", "The network service's open channels")
            .property<&Diagnostics::LoadedAssets>("loadedAssets", "Assets the content system holds")
            .doc("The host's live counts and memory, for a game's own leak checks");
      });
}

}  // namespace Keelson
