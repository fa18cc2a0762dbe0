#pragma once
// A particle emitter: a renderer whose quads are its live particles, all of one sprite (a white square
// without one) and one material, so the renderer draws an emitter in one draw. The engine's
// "Particles" system moves them in the frame phase, after the components' OnFrame:
//   emitting   particles leave the object at `rate` per second, evenly in time, each from a random
//              point of the box `area` (centred on the object) at `startSpeed` along `direction`
//              turned by a random angle within `spread` degrees (half each side), in the xy plane
//   lifetime   seconds a particle lives; its colour goes from startColor to endColor over that time
//   limit      no more than maxParticles live at once: what would pass it is not emitted
// Particles live in the object's space, so they move with it (rain hung under a camera stays on
// screen); a quad is startSize across and, with a sprite, as tall as the sprite's shape makes it. The
// random numbers are the engine's (Random::InitState seeds them), so a seeded run emits the same
// particles. Disabled or deactivated, the emitter lets its particles go: shown again, it starts empty.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component_fields.h"
#include "platform/engine/math.h"
#include "platform/engine/renderer.h"
#include "platform/engine/texture.h"

namespace keelson::engine {

class ParticleEmitter : public Renderer {
 public:
  bool emitting = true;
  float rate = 10;
  float lifetime = 1;
  float startSpeed = 1;
  Vector2 direction{0, 1};
  float spread = 0;
  Vector2 area{0, 0};
  float startSize = 0.1f;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};
  int32_t maxParticles = 1000;
  std::shared_ptr<const Sprite> sprite;  // set by scripts (SetSprite); a white square when none

  static constexpr auto kFields = Fields(
      Field("emitting", &ParticleEmitter::emitting, "Whether new particles leave it; live ones go on either way"),
      Field("rate", &ParticleEmitter::rate, "Particles emitted per second"),
      Field("lifetime", &ParticleEmitter::lifetime, "Seconds each particle lives"),
      Field("startSpeed", &ParticleEmitter::startSpeed, "World units per second a particle moves"),
      Field("direction", &ParticleEmitter::direction, "Where particles head, in the object's xy plane"),
      Field("spread", &ParticleEmitter::spread, "Degrees across which headings scatter about the direction"),
      Field("area", &ParticleEmitter::area,
            "Width and height of the box, centred on the object, that particles start in"),
      Field("startSize", &ParticleEmitter::startSize, "A particle's width in world units"),
      Field("startColor", &ParticleEmitter::startColor, "A particle's colour when emitted"),
      Field("endColor", &ParticleEmitter::endColor, "A particle's colour at the end of its life"),
      Field("maxParticles", &ParticleEmitter::maxParticles, "The most particles alive at once"),
      Field("sortingOrder", &ParticleEmitter::SortingOrder, &ParticleEmitter::SetSortingOrder,
            "The order within the sorting layer, lowest drawn first"),
      Field("sortingLayerName", &ParticleEmitter::SortingLayerName, &ParticleEmitter::SetSortingLayerName,
            "The sorting layer's name; a new name adds the layer"));

  ParticleEmitter();
  size_t ParticleCount() const { return particles_.size(); }
  // Lets every live particle go.
  void Clear();

  void BuildQuads(QuadSink& sink) const override;
  // Live particles move every frame, so only an empty emitter can tell that nothing changed.
  uint64_t QuadsStamp() const override { return particles_.empty() ? emptyStamp_ : 0; }

 protected:
  void OnDisable() override { Clear(); }

 private:
  friend class ParticleSimulation;
  struct Particle {
    float x, y, vx, vy, age;
  };
  // Ages and moves the live particles by dt, drops those past their lifetime, then emits.
  void Simulate(float dt);
  void Emit(float age);

  std::vector<Particle> particles_;  // oldest first
  // The sprite last built, held so that the texture a camera batched lives until it is drawn, even if
  // a render pass's script sets another sprite in between.
  mutable std::shared_ptr<const Sprite> built_;
  double sinceEmission_ = 0;         // seconds since the last particle was emitted
  uint64_t emptyStamp_;
};

}  // namespace keelson::engine
