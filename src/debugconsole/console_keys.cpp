/*
 * Polls the toggle key on each input step, and with no toggle gives the step to the console if one
 * exists.
 */
#include "debugconsole/console_keys.h"

#include <memory>

#include "debugconsole/console.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace Bramble::Debuger {
namespace {

class ConsoleKeys final : public keelson::engine::System {
 public:
  keelson::engine::SystemPlace Place() const override { return {"Console keys", 0, {"Input delivery"}}; }
  void Run(const keelson::engine::PhaseStep&) override {
    if (keelson::engine::Input::GetKeyDown("`")) {
      Console::SetIsOpen(!Console::IsOpen());
      // Returning here keeps the console from reading, in the same step, the key press that just
      // toggled it.
      return;
    }
    if (Console* console = Console::Existing()) console->TakeKeys();
  }
};

}  // namespace

void InstallConsoleKeys(keelson::engine::Engine& engine) {
  engine.AddSystem(std::make_unique<ConsoleKeys>(), keelson::engine::Phase::Input);
}

}  // namespace Bramble::Debuger
