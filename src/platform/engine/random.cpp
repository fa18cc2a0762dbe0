/*
 * Draws every number from one shared Mersenne Twister, seeded from the system's random device on
 * first use. InitState reseeds it, which makes the following sequence repeatable.
 */
#include "platform/engine/random.h"

#include <random>

namespace keelson::engine {

namespace {
std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}
}  // namespace

void Random::InitState(uint32_t seed) { Generator().seed(seed); }

float Random::Value() {
  // 24 random bits over 2^24 - 1 reach both 0 and 1 exactly.
  const uint32_t bits = Generator()() >> 8;
  // A float holds integers up to 2^24 exactly, so neither conversion rounds.
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // The distribution includes both ends, hence the - 1: Range(0, 3) gives 0, 1 or 2. The guard
  // above ensures its lower bound does not exceed the upper.
  std::uniform_int_distribution<int64_t> d(min, static_cast<int64_t>(max) - 1);
  return static_cast<int32_t>(d(Generator()));
}

}  // namespace keelson::engine
