// The particle emitter without a GPU: how many live at a steady rate, what a particle's quad carries
// as it ages, the cone and box particles start in, the engine's seed, and what disabling lets go.
#include "platform/engine/particle_emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

// Takes the place of a renderer: it copies the corners of each quad so that they can be read after
// the call, and keeps the address of the last texture given.
struct QuadRecorder final : QuadSink {
  void AddQuad(const Texture& t, const QuadVertex (&corners)[4]) override {
    texture = &t;
    quads.emplace_back(corners, corners + 4);
  }
  void AddTriangles(const Texture&, std::span<const QuadVertex>, std::span<const uint32_t>) override {
    ADD_FAILURE() << "an emitter draws quads";
  }
  const Texture* texture = nullptr;
  std::vector<std::vector<QuadVertex>> quads;
};

// A particle's centre.
Vector3 Centre(const std::vector<QuadVertex>& quad) {
  // Corners 0 and 2 lie opposite each other, so their midpoint is the centre. Corner 1 differs
  // from corner 0 in x and corner 3 in y, which the size checks rely on.
  return (quad[0].position + quad[2].position) * 0.5f;
}

// One unit wide and four high, so that a quad which ignored the sprite's proportions would be
// noticed.
class TallSprite final : public Sprite {
 public:
  const Texture& SpriteTexture() const override { return Texture::White(); }
  Rect TextureRect() const override { return {0, 0, 1, 4}; }
  Vector2 Pivot() const override { return {0.5f, 0.5f}; }
  float PixelsPerUnit() const override { return 100; }
};

class ParticleEmitterTest : public keelson::testing::EngineTest {
 protected:
  // No frame runs between adding the emitter and returning it, so a test can set its fields before
  // the first particle is due.
  ParticleEmitter& AddEmitter(Vector3 at = {}) {
    auto& object = SceneObject::Create("emitter");
    object.GetTransform().SetPosition(at);
    return object.AddComponent<ParticleEmitter>();
  }
  static std::vector<std::vector<QuadVertex>> Quads(const ParticleEmitter& e) {
    QuadRecorder recorder;
    e.BuildQuads(recorder);
    return recorder.quads;
  }
};

TEST_F(ParticleEmitterTest, AtASteadyRateRateTimesLifetimeLive) {
  struct Case {
    const char* name;
    float rate, lifetime;
    int32_t maxParticles;
    size_t live;
  };
  // The live count is rate times lifetime, as in 120 * 1.5 = 180, unless the cap is lower: 1000 *
  // 10 would be 10000, but only 50 fit.
  const Case cases[] = {
      {"rain", 120, 1.5f, 1000, 180},
      {"slower than the frames", 30, 0.5f, 1000, 15},
      {"ten a frame", 600, 0.25f, 1000, 150},
      {"capped", 1000, 10, 50, 50},
  };
  for (const Case& c : cases) {
    ParticleEmitter& e = AddEmitter();
    e.rate = c.rate, e.lifetime = c.lifetime, e.maxParticles = c.maxParticles;
    // 180 frames are three seconds, longer than the lifetimes of the uncapped cases, so births and
    // deaths already balance. The three checks, seven frames apart, show that the count holds; the
    // tolerance of one allows for a particle just due or just ending.
    Frames(180);
    for (int check = 0; check < 3; ++check) {
      EXPECT_NEAR(double(e.ParticleCount()), double(c.live), 1.0) << c.name;
      EXPECT_EQ(Quads(e).size(), e.ParticleCount()) << c.name;
      Frames(7);
    }
    e.Owner().DestroyImmediate();
  }
}

// A long frame emits what its time was due, less those whose lifetime ended within it.
TEST_F(ParticleEmitterTest, ALongFrameEmitsOnlyWhatWouldStillLive) {
  ParticleEmitter& e = AddEmitter();
  e.rate = 100, e.lifetime = 0.5f;
  // One step of a whole second is due 100 particles, but those from its first half have outlived
  // their 0.5 s by its end, which leaves about 50.
  engine_->Step(1.0);
  EXPECT_NEAR(double(e.ParticleCount()), 50, 1);
}

TEST_F(ParticleEmitterTest, AParticlesColourAndPlaceFollowItsAge) {
  ParticleEmitter& e = AddEmitter({10, 0, 0});
  // The direction has length 2, yet the expected distance is 3 * age, so only its heading counts
  // and the speed comes from startSpeed alone.
  e.rate = 4, e.lifetime = 2, e.startSpeed = 3, e.direction = {2, 0}, e.startSize = 0.2f;
  e.startColor = {1, 0, 0, 1}, e.endColor = {0, 0, 1, 0};
  Frames(20);  // the first particle was due at 0.25 s: it is 1/12 s old
  auto quads = Quads(e);
  ASSERT_EQ(quads.size(), 1u);
  const double age = 20.0 / 60 - 0.25;
  EXPECT_NEAR(Centre(quads[0]).x, 10 + 3 * age, 1e-4);
  EXPECT_NEAR(Centre(quads[0]).y, 0, 1e-6);
  EXPECT_NEAR(quads[0][1].position.x - quads[0][0].position.x, 0.2, 1e-5);
  EXPECT_NEAR(quads[0][3].position.y - quads[0][0].position.y, 0.2, 1e-5);
  // Colour runs evenly from start to end over the lifetime of 2 s. At an age of 1/12 s, about
  // 0.042 of the way is done, so red and alpha are near 0.958 and blue near 0.042.
  for (const QuadVertex& v : quads[0]) {
    EXPECT_NEAR(v.color.r, 1 - age / 2, 1e-4);
    EXPECT_NEAR(v.color.b, age / 2, 1e-4);
    EXPECT_NEAR(v.color.a, 1 - age / 2, 1e-4);
  }
  // Every particle's colour is its age's: the oldest is the furthest out and the bluest.
  Frames(90);
  quads = Quads(e);
  ASSERT_GT(quads.size(), 5u);
  for (const auto& quad : quads) {
    // Turns the distance travelled back into an age, so each particle is checked against its own
    // colour without knowing when it was emitted.
    const double at = (Centre(quad).x - 10) / 3;
    EXPECT_NEAR(quad[0].color.b, at / 2, 1e-4);
  }
  EXPECT_GT(Centre(quads.front()).x, Centre(quads.back()).x);
  // Moving the object moves its particles with it.
  e.Owner().GetTransform().SetPosition({0, 5, 0});
  // No frame has run since the move, so the quads are placed from the object's position at the
  // time they are built.
  EXPECT_NEAR(Centre(Quads(e).front()).y, 5, 1e-5);
}

TEST_F(ParticleEmitterTest, ParticlesStartInTheBoxAndHeadWithinTheSpread) {
  ParticleEmitter& cone = AddEmitter();
  // The spread is the full angle of the cone, so 30 allows 15 degrees to either side of straight
  // down.
  cone.rate = 300, cone.lifetime = 1, cone.direction = {0, -1}, cone.spread = 30;
  ParticleEmitter& box = AddEmitter();
  // With no speed the particles stay where they started, which lets the box be measured. An area
  // of {2, 1} centred on the object reaches 1 in x and 0.5 in y.
  box.rate = 300, box.lifetime = 1, box.startSpeed = 0, box.area = {2, 1};
  Frames(30);
  double widest = 0;
  for (const auto& quad : Quads(cone)) {
    const Vector3 c = Centre(quad);
    if (c.Magnitude() < 1e-4) continue;  // emitted this instant: no heading to read yet
    // Measured from straight down: a particle directly below the object gives 0, and the sign
    // tells the side.
    const double degrees = std::atan2(c.x, -c.y) * 180 / std::numbers::pi;
    EXPECT_LE(std::abs(degrees), 15 + 1e-3);
    widest = std::max(widest, std::abs(degrees));
  }
  // Guards against a spread that is ignored, since particles all heading straight down would pass
  // the limit above.
  EXPECT_GT(widest, 10) << "the headings scatter";
  for (const auto& quad : Quads(box)) {
    const Vector3 c = Centre(quad);
    EXPECT_LE(std::abs(c.x), 1 + 1e-5);
    EXPECT_LE(std::abs(c.y), 0.5 + 1e-5);
  }
}

TEST_F(ParticleEmitterTest, TheEnginesSeedGivesTheSameParticles) {
  auto run = [&](uint32_t seed) {
    // Seeded before the emitter exists, so that each run starts from the same state. The emitter
    // is destroyed at the end of the run so that it cannot take part in the next one.
    Random::InitState(seed);
    ParticleEmitter& e = AddEmitter();
    e.rate = 60, e.spread = 90, e.area = {1, 1};
    Frames(30);
    std::vector<float> xs;
    for (const auto& quad : Quads(e)) xs.push_back(Centre(quad).x);
    e.Owner().DestroyImmediate();
    return xs;
  };
  const auto first = run(7);
  EXPECT_EQ(first.size(), 30u);
  EXPECT_EQ(run(7), first);
  EXPECT_NE(run(8), first);
}

TEST_F(ParticleEmitterTest, StoppedItsParticlesEndAndDisabledItLetsThemGo) {
  ParticleEmitter& e = AddEmitter();
  e.rate = 60, e.lifetime = 0.5f;
  Frames(60);
  ASSERT_GT(e.ParticleCount(), 20u);
  e.emitting = false;
  // About 30 are live when emission stops. After 0.25 s roughly half are left, and after 20 more
  // frames, 0.58 s in all, even the youngest has passed its 0.5 s.
  Frames(15);
  EXPECT_GT(e.ParticleCount(), 5u) << "live ones go on";
  Frames(20);
  EXPECT_EQ(e.ParticleCount(), 0u);

  e.emitting = true;
  Frames(30);
  ASSERT_GT(e.ParticleCount(), 0u);
  e.Owner().SetActive(false);
  // Empty at once, with no frame in between. The ten inactive frames below must not be made up for
  // on return either.
  EXPECT_EQ(e.ParticleCount(), 0u);
  Frames(10);
  e.Owner().SetActive(true);
  EXPECT_EQ(e.ParticleCount(), 0u) << "shown again, it starts empty";
  Frames(30);
  EXPECT_NEAR(double(e.ParticleCount()), 30, 1);
}

TEST_F(ParticleEmitterTest, QuadsAreWhiteSquaresOrTheSpritesShape) {
  ParticleEmitter& e = AddEmitter();
  e.rate = 60, e.startSize = 0.5f;
  Frames(2);
  QuadRecorder plain;
  e.BuildQuads(plain);
  ASSERT_FALSE(plain.quads.empty());
  EXPECT_EQ(plain.texture, &Texture::White());
  EXPECT_NEAR(plain.quads[0][3].position.y - plain.quads[0][0].position.y, 0.5, 1e-5);
  e.sprite = std::make_shared<TallSprite>();
  const auto tall = Quads(e);
  // startSize sets the width, and the height follows the sprite's 1 to 4 shape: 0.5 wide gives 2
  // high. The sprite was set after the particles were emitted, so it applies to live ones as well.
  EXPECT_NEAR(tall[0][1].position.x - tall[0][0].position.x, 0.5, 1e-5);
  EXPECT_NEAR(tall[0][3].position.y - tall[0][0].position.y, 2, 1e-5);
}

TEST_F(ParticleEmitterTest, ValuesThatEmitNothingEmitNothing) {
  struct Case {
    const char* name;
    float rate, lifetime;
    int32_t maxParticles;
  };
  // The NaN row matters because every ordered comparison with NaN is false, so a plain check for a
  // rate of zero or less would let it through.
  const Case cases[] = {
      {"no rate", 0, 1, 100}, {"negative rate", -5, 1, 100}, {"no lifetime", 60, 0, 100},
      {"no room", 60, 1, 0},  {"negative room", 60, 1, -3},  {"NaN rate", std::nanf(""), 1, 100},
  };
  for (const Case& c : cases) {
    ParticleEmitter& e = AddEmitter();
    e.rate = c.rate, e.lifetime = c.lifetime, e.maxParticles = c.maxParticles;
    Frames(30);
    EXPECT_EQ(e.ParticleCount(), 0u) << c.name;
    e.Owner().DestroyImmediate();
  }
}

}  // namespace
}  // namespace keelson::engine
