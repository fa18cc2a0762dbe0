/*
 * Gathers world-space line segments and a camera to view them through, then turns the segments
 * into thin screen quads. Two systems in the render phase refill their results from scratch on
 * each run, and the screen layer reads both through references when asked for its frame. Nothing
 * is passed between them otherwise, so the layer shows whatever the systems last collected.
 */
#include "world/authoring/gizmos.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "world/authoring/area_map.h"

namespace keelson::world {
namespace {

constexpr float kLineWidth = 2;  // screen pixels

class AreaMaps final : public engine::ComponentSystem<AreaMap> {
 public:
  // Shares its place number with the camera system; neither reads the other's result, so their
  // order between themselves does not matter.
  engine::SystemPlace Place() const override { return {"AreaMap gizmos", -30}; }
  void Run(const engine::PhaseStep&) override {
    // Starting empty drops the lines of maps that have since gone or changed.
    lines.clear();
    ForEachMember([&](AreaMap& map) {
      for (const auto& line : map.GizmoLines()) lines.push_back(line);
    });
  }
  std::vector<std::pair<engine::Vector3, engine::Vector3>> lines;
};

// Picks the camera whose view the lines must match. Overlays and cameras that draw into a texture
// are passed over, as they are not the base of the screen's picture.
class Cameras final : public engine::ComponentSystem<engine::Camera> {
 public:
  engine::SystemPlace Place() const override { return {"Gizmo cameras", -30}; }
  void Run(const engine::PhaseStep&) override {
    // Reset first, so that a camera destroyed since the last run is not kept as a dangling
    // pointer, and a scene without a fitting camera leaves null for the layer to test.
    bottom = nullptr;
    ForEachMember([&](engine::Camera& camera) {
      if (camera.IsOverlay() || camera.targetTexture) return;
      // The strict comparison keeps the earlier of two equals: depths 0, -1, -1 choose the second
      // camera.
      if (!bottom || camera.depth < bottom->depth) bottom = &camera;
    });
  }
  engine::Camera* bottom = nullptr;
};

class GizmoLayer final : public engine::ScreenLayer {
 public:
  GizmoLayer(AreaMaps& maps, Cameras& cameras) : maps_(maps), cameras_(cameras) {}
  engine::ScreenLayerPlace Place() const override { return {"Gizmos", kGizmoLayerSlot}; }
  engine::LayerFrame Frame(engine::ScreenSize screen, engine::TextMeasure&) override {
    // The list is a member reused between frames; without this, old quads would pile up under the
    // new ones.
    list_.Clear();
    const engine::Camera* camera = cameras_.bottom;
    if (!camera || maps_.lines.empty() || screen.width <= 0 || screen.height <= 0) return {};
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    // The view matrix stands on the right because it applies first, then the projection with the
    // screen's own aspect.
    const engine::Matrix4x4 toClip = camera->ProjectionMatrix(w / h) * camera->WorldToCameraMatrix();
    auto onScreen = [&](engine::Vector3 world) {
      const engine::Vector3 clip = toClip.MultiplyPoint(world);
      // Maps -1 to 1 onto pixels with y turned over: on an 800 x 600 screen (0, 0) lands at (400,
      // 300), and y = 1 at the top row, 0.
      return engine::Vector2{(clip.x + 1) * 0.5f * w, (1 - clip.y) * 0.5f * h};
    };
    for (const auto& [from, to] : maps_.lines) {
      const engine::Vector2 a = onScreen(from), b = onScreen(to);
      const float dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
      // A segment seen end-on has no direction, and dividing by its length would give NaN corners;
      // a NaN length is skipped here as well.
      if (!(length > 0)) continue;
      // The line's normal at half the width. From (10, 20) to (50, 20) it is (0, 1), so the quad
      // spans y 19 to 21.
      const float nx = -dy / length * kLineWidth * 0.5f, ny = dx / length * kLineWidth * 0.5f;
      engine::DrawCommand quad;
      quad.texture = white_;
      quad.uv = {0, 0, 1, 1};
      quad.corners[0] = {a.x + nx, a.y + ny};
      quad.corners[1] = {b.x + nx, b.y + ny};
      quad.corners[2] = {b.x - nx, b.y - ny};
      quad.corners[3] = {a.x - nx, a.y - ny};
      quad.color = {1, 1, 1, 1};
      list_.Add(std::move(quad));
    }
    // Hands out a pointer to the member list, which therefore has to outlive this call.
    return {&list_, 1};
  }
  void DrawFailed(const std::exception& e) override {
    if (!failed_) engine::EngineLog::Error(std::string("Gizmos: the lines could not be drawn: ") + e.what());
    failed_ = true;
  }

 private:
  AreaMaps& maps_;
  Cameras& cameras_;
  engine::DrawList list_;
  // The engine's own white pixel, which lives as long as the process.
  std::shared_ptr<const engine::Texture> white_{std::shared_ptr<const engine::Texture>(), &engine::Texture::White()};
  bool failed_ = false;  // said once
};

}  // namespace

// The systems are added first because the layer keeps references to the objects AddSystem answers.
void AddGizmos(engine::Engine& engine) {
  auto& maps = engine.AddSystem(std::make_unique<AreaMaps>(), engine::Phase::Render);
  auto& cameras = engine.AddSystem(std::make_unique<Cameras>(), engine::Phase::Render);
  engine.AddScreenLayer(std::make_unique<GizmoLayer>(maps, cameras));
}

}  // namespace keelson::world
