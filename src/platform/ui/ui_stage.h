#pragma once
// The UI in the engine's frame: one root, the engine's input routed in the Input phase (after its
// delivery), layout (scroll inertia, virtual lists) in LateFrame after the game's own updates, and
// the draw list built in Render for the renderer to consume. The UI's tweens run on the tween system
// of the same engine. The stage added last is the one Active() answers. Once TakeEngineInput is
// called, the frame's touches (while the input event system lets pointer input through), key presses
// and typed text reach the root in the order they came; a touch the root takes is marked overUI in
// the engine's input. Main thread only.
#include <memory>

#include "platform/engine/system.h"
#include "platform/ui/root.h"

namespace keelson::engine {
class Engine;
}

namespace keelson::ui {

class UiStage {
 public:
  UiStage();
  ~UiStage();
  UiStage(const UiStage&) = delete;
  UiStage& operator=(const UiStage&) = delete;

  // Adds the stage's three systems (and a tween system when the engine has none) to `engine`; the
  // stage lives as long as the engine.
  static UiStage& AddTo(engine::Engine& engine);
  static UiStage* Active();

  Root& GetRoot() { return *root_; }
  const std::shared_ptr<Root>& RootPtr() const { return root_; }
  // From now on the engine's touches (screen pixels from the bottom left, so the screen's height is
  // needed to turn them into the root's screen points, from the top left), key presses and typed
  // text reach the UI.
  void TakeEngineInput(float screenHeight) { screenHeight_ = screenHeight; }
  const DrawList& Drawn() const { return drawList_; }

  void RouteInput();
  void Layout(float dt) { root_->Layout(dt); }
  void BuildDrawList() { root_->BuildDrawList(drawList_); }

 private:
  std::shared_ptr<Root> root_;
  float screenHeight_ = -1;  // below 0 until the engine's input is taken
  DrawList drawList_;
};

}  // namespace keelson::ui
