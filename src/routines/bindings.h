#pragma once
// The routines layer's script-visible types: `Keelson.EnumeratorStack`, `Keelson.CoroutineController`,
// `Keelson.CoroutineControllerExtensions`, `Keelson.DelayForFrames`, `Keelson.BreakZeroFrame`,
// `Keelson.WaitForLoadingDone`, and the engine's time wait "Engine.WaitForSeconds" that scripts yield.
// Scripts give generators wherever a routine is expected (platform/jsrt/binding_routine.h).
namespace keelson::js {
class TypeRegistry;
}

namespace Keelson {

void RegisterRoutinesTypes(keelson::js::TypeRegistry& registry);

}  // namespace Keelson
