#pragma once
// The UI in the engine's frame: one root, touches queued by the front-end (or a test) and dispatched
// in the Input phase, layout (scroll inertia, virtual lists) in LateFrame after the game's own
// updates, and the draw list built in Render for the renderer to consume. The UI's tweens run on the
// tween system of the same engine. The stage added last is the one Active() answers. Touches, keys
// and text are queued by a test or, once TakeEngineInput is called, by the engine's input (a window's
// or a replay's), in the order they came. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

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
  void QueueTouch(TouchPhase phase, int32_t touchId, engine::Vector2 screen);
  void QueueKeyDown(std::string key) { queue_.emplace_back(QueuedKey{std::move(key)}); }
  void QueueText(std::string text) { queue_.emplace_back(QueuedText{std::move(text)}); }
  // From now on the engine's touches (screen pixels from the bottom left, so the screen's height is
  // needed), key presses and typed text reach the UI as well.
  void TakeEngineInput(float screenHeight);
  const DrawList& Drawn() const { return drawList_; }

  void DispatchInput();
  void Layout(float dt) { root_->Layout(dt); }
  void BuildDrawList() { root_->BuildDrawList(drawList_); }

 private:
  struct QueuedTouch {
    TouchPhase phase;
    int32_t id;
    engine::Vector2 at;
  };
  struct QueuedKey {
    std::string key;
  };
  struct QueuedText {
    std::string text;
  };
  std::shared_ptr<Root> root_;
  std::vector<std::variant<QueuedTouch, QueuedKey, QueuedText>> queue_;
  uint64_t inputToken_ = 0;
  DrawList drawList_;
};

}  // namespace keelson::ui
