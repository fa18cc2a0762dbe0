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

// Never holds state: it only groups static functions for the registry. Counts leave as double, the
// type of a JavaScript number, which is exact for whole numbers up to 2^53.
struct Diagnostics {
  // Asked for anew on every call and not kept, because JsManager::StartGame replaces the
  // environment. Null when none runs, so callers test it first.
  static keelson::js::Environment* Script() {
    return JsManager::Instance()->GetJsEnv();
  }
  static void CollectGarbage() {
    // Without an environment there is no heap to collect, and the call does nothing.
    if (auto* env = Script()) env->CollectGarbage();
  }
  static double ResidentBytes() { return static_cast<double>(Bramble::Debuger::ReadProcessMemory().resident); }
  // A result of 0 can also mean that no script environment is running.
  static double ScriptHeapBytes() { return Script() ? static_cast<double>(Script()->HeapBytes()) : 0; }
  static double ScriptHeldObjects() { return Script() ? static_cast<double>(Script()->HeldNativeObjects()) : 0; }
  // Exists is tested before Current is used, so reading the count without an engine gives 0.
  // LoadedAssets treats the content system the same way.
  static double EngineObjects() {
    return keelson::engine::Engine::Exists() ? static_cast<double>(keelson::engine::Engine::Current().ObjectCount())
                                             : 0;
  }
  // Goes straight through Instance with no existence test, unlike the engine and content counts.
  static double Channels() { return static_cast<double>(TService::Instance()->ChannelCount()); }
  static double LoadedAssets() {
    return keelson::assets::ContentSystem::Exists()
               ? static_cast<double>(keelson::assets::ContentSystem::Current().LoadedAssetCount())
               : 0;
  }
};

}  // namespace

// Called from AutoStaticCodeRegister::Register along with the other subsystems' functions.
void RegisterDiagnosticsTypes(keelson::js::TypeRegistry& registry) {
  keelson::js::AddType<Diagnostics>(
      registry, "Keelson.Diagnostics", [](keelson::js::ClassBuilder<Diagnostics>& c) {
        // CollectGarbage is bound as a method because it acts; the figures are properties,
        // computed again at each read, so two reads in a row may differ.
        c.method<&Diagnostics::CollectGarbage>("CollectGarbage")
            .property<&Diagnostics::ResidentBytes>("residentBytes")
            .property<&Diagnostics::ScriptHeapBytes>("scriptHeapBytes")
            .property<&Diagnostics::ScriptHeldObjects>("scriptHeldObjects")
            .property<&Diagnostics::EngineObjects>("engineObjects")
            .property<&Diagnostics::Channels>("channels")
            .property<&Diagnostics::LoadedAssets>("loadedAssets")
            .doc("", "The host's live counts and memory, for a game's own leak checks")
            .doc("CollectGarbage",
                 "A full collection of the script heap, so that the counts hold only what is reachable")
            .doc("residentBytes", "The process's resident memory")
            .doc("scriptHeapBytes", "The script heap in use")
            .doc("scriptHeldObjects", "Native objects that scripts hold")
            .doc("engineObjects", "The engine's live objects")
            .doc("channels", "The network service's open channels")
            .doc("loadedAssets", "Assets the content system holds");
      });
}

}  // namespace Keelson
