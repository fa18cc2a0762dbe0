#pragma once
// The navigation system: one mesh per loaded scene, baked from the scene's active walkable areas less
// its obstacles when the scene is built, and again when asked (Bake). The obstacles are the enabled,
// solid (not trigger) 2D colliders of bodies that do not move: objects without a Rigidbody2D, or with
// a static or disabled one; a boat's own collider does not cut the water it sails on. What cannot be
// baked (a bad polygon) is logged naming its area or obstacle and left out. A path query goes to the
// first loaded scene whose mesh holds the start point. Main thread only, so no query runs while a
// mesh is baked.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/system.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_path.h"

namespace keelson::engine {
class Engine;
class Scene;
}  // namespace keelson::engine

namespace keelson::navigation {

class Navigation final : public engine::System {
 public:
  Navigation();
  ~Navigation() override;
  // Adds a navigation system to the Frame phase of `engine`.
  static Navigation& AddTo(engine::Engine& engine);
  // The live system; null when none is.
  static Navigation* Active();

  engine::SystemPlace Place() const override { return {"Navigation"}; }
  void Run(const engine::PhaseStep&) override {}
  void OnSceneLoaded(const engine::SceneChange& change) override;
  void OnSceneUnloaded(const engine::SceneChange& change) override;

  // Bakes every loaded scene's mesh again; answers the problems logged, empty when there were none.
  std::vector<std::string> Bake();
  std::vector<std::string> Bake(engine::Scene& scene);
  // The scene's mesh; null when it has none.
  const NavMesh* MeshOf(const engine::Scene& scene) const;
  void FindPath(engine::Vector3 start, engine::Vector3 end, int32_t areaMask, NavPath& path) const;

  // What a scene's mesh is baked from.
  static NavBakeInput InputOf(engine::Scene& scene);

 private:
  std::unordered_map<const engine::Scene*, std::unique_ptr<NavMesh>> meshes_;  // a scene's until it unloads
};

}  // namespace keelson::navigation
