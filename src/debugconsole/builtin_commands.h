#pragma once
// The console's built-in commands, registered in this order: clear, sys, ?, :, show, fps, mem, log,
// net, am, 2u, remote.
namespace Bramble::Debuger {

class Console;

class BuiltinCommands {
 public:
  static void Register(Console& console);
};

}  // namespace Bramble::Debuger
