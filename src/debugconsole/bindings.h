#pragma once
// The debug console's script-visible types: Bramble.Debuger.BrambleDebuger, .Console (an
// "Engine.Component"), .FPSCounter and .MemoryCounter. Registering them also lets the memory
// counter measure the script heap.
namespace keelson::js {
class TypeRegistry;
}

namespace Bramble::Debuger {

void RegisterDebugConsoleTypes(keelson::js::TypeRegistry& registry);

}  // namespace Bramble::Debuger
