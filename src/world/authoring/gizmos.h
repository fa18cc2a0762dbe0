#pragma once
// Editor mode draws the AreaMaps' outline lines over the world: after the cameras drew, the screen
// layer "Gizmos" (over the cameras, under the UI) draws each line two pixels wide, white, as seen
// through the camera at the bottom of the picture (the base camera on the screen of lowest depth; of
// equal depths the first). Systems keep the active AreaMaps and cameras, so no frame looks for them.
// Main thread only.
namespace keelson::engine {
class Engine;
}

namespace keelson::world {

inline constexpr int kGizmoLayerSlot = 5;

// The systems and the layer live as long as the engine.
void AddGizmos(engine::Engine& engine);

}  // namespace keelson::world
