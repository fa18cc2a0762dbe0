#pragma once
// The console's keys, from the first frame on, whether or not the console exists yet: the key of "~"
// (named "`") makes the console if need be and opens or closes it; while it is open its own keys
// follow (Console::TakeKeys). The step runs in the input phase, on the main thread where the console
// is made, after the frame's input is delivered (engine::InstallInput is needed).
namespace keelson::engine {
class Engine;
}

namespace Bramble::Debuger {

void InstallConsoleKeys(keelson::engine::Engine& engine);

}  // namespace Bramble::Debuger
