#pragma once
// The UI on the screen: the stage's draw list of the frame as the engine's screen layer "UI" (slot
// 10: over the cameras, under the console), root units drawn at the root's content scale.
namespace keelson::engine {
class Engine;
class ScreenLayer;
}  // namespace keelson::engine

namespace keelson::ui {

class UiStage;

inline constexpr int kUiLayerSlot = 10;

// The layer lives as long as the engine; `stage` must too.
engine::ScreenLayer& AddUiLayer(engine::Engine& engine, UiStage& stage);

}  // namespace keelson::ui
