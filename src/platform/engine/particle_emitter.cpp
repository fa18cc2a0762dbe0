#include "platform/engine/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/engine_internal.h"
#include "platform/engine/matrix.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"

namespace keelson::engine {

// After the components' OnFrame, so what a script changed this frame moves the particles of this frame.
class ParticleSimulation final : public ComponentSystem<ParticleEmitter> {
 public:
  SystemPlace Place() const override { return {"Particles", 0, {"Component OnFrame"}}; }
  void Run(const PhaseStep& step) override {
    ForEachMember([&](ParticleEmitter& e) { e.Simulate(step.deltaTime); });
  }
};

std::unique_ptr<System> MakeParticleSimulation() { return std::make_unique<ParticleSimulation>(); }

ParticleEmitter::ParticleEmitter() : emptyStamp_(NewQuadsStamp()) {}

void ParticleEmitter::Clear() {
  particles_.clear();
  sinceEmission_ = 0;
}

void ParticleEmitter::Simulate(float dt) {
  // Locals, so the compiler need not read them again after each particle's store.
  const float life = lifetime;
  Particle* const particles = particles_.data();
  const size_t live = particles_.size();
  size_t kept = 0;
  for (size_t i = 0; i < live; ++i) {
    Particle p = particles[i];
    p.age += dt;
    if (!(p.age < life)) continue;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    particles[kept++] = p;
  }
  particles_.resize(kept);

  if (!emitting || !(rate > 0) || !(lifetime > 0)) {
    sinceEmission_ = 0;
    return;
  }
  sinceEmission_ += dt;
  const double interval = 1.0 / rate;
  const double due = std::floor(sinceEmission_ / interval);
  if (due < 1) return;
  sinceEmission_ = std::max(0.0, sinceEmission_ - due * interval);
  // The k-th most recent of those due (k = 0 the youngest) is sinceEmission_ + k * interval old; the
  // ones older than a lifetime have ended already. In time the earliest come first, so they take the room.
  const double living = std::min(due, std::max(0.0, std::ceil((lifetime - sinceEmission_) / interval)));
  const double room = std::max(0.0, double(maxParticles) - double(particles_.size()));
  const auto first = static_cast<size_t>(living);
  const auto count = static_cast<size_t>(std::min(living, room));
  for (size_t k = first; k-- > first - count;) Emit(static_cast<float>(sinceEmission_ + double(k) * interval));
}

void ParticleEmitter::Emit(float age) {
  const float x = Random::Range(-0.5f, 0.5f) * area.x;
  const float y = Random::Range(-0.5f, 0.5f) * area.y;
  const float turn = Random::Range(-0.5f, 0.5f) * spread * (std::numbers::pi_v<float> / 180);
  const float length = direction.Magnitude();
  float vx = 0, vy = 0;
  if (length > 0) {
    const float c = std::cos(turn), s = std::sin(turn);
    const float ux = direction.x / length, uy = direction.y / length;
    vx = (ux * c - uy * s) * startSpeed;
    vy = (ux * s + uy * c) * startSpeed;
  }
  particles_.push_back({x + vx * age, y + vy * age, vx, vy, age});
}

void ParticleEmitter::BuildQuads(QuadSink& sink) const {
  if (particles_.empty()) return;
  const Transform& t = Owner().GetTransform();
  const Matrix4x4 world = Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
  built_ = sprite;
  const Texture& texture = sprite ? sprite->SpriteTexture() : Texture::White();
  float u0 = 0, u1 = 1, vTop = 0, vBottom = 1, height = startSize;
  if (sprite) {
    const Rect r = sprite->TextureRect();
    u0 = r.x / texture.Width(), u1 = (r.x + r.width) / texture.Width();
    vTop = r.y / texture.Height(), vBottom = (r.y + r.height) / texture.Height();
    if (r.width > 0) height = startSize * r.height / r.width;
  }
  // Half a quad's sides in the world, so each corner is the particle's centre plus or minus them.
  const Vector3 origin = world.MultiplyPointAffine({});
  const Vector3 right = world.MultiplyPointAffine({startSize / 2, 0, 0}) - origin;
  const Vector3 up = world.MultiplyPointAffine({0, height / 2, 0}) - origin;
  QuadVertex corners[4] = {{{}, {u0, vBottom}, {}}, {{}, {u1, vBottom}, {}}, {{}, {u1, vTop}, {}}, {{}, {u0, vTop}, {}}};
  const float perSecond = lifetime > 0 ? 1 / lifetime : 0;
  const Color a = startColor, b = endColor;
  for (const Particle& p : particles_) {
    const float k = std::clamp(p.age * perSecond, 0.0f, 1.0f);
    const Color color{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
    const Vector3 c = world.MultiplyPointAffine({p.x, p.y, 0});
    corners[0].position = c - right - up;
    corners[1].position = c + right - up;
    corners[2].position = c + right + up;
    corners[3].position = c - right + up;
    for (QuadVertex& v : corners) v.color = color;
    sink.AddQuad(texture, corners);
  }
}

}  // namespace keelson::engine
