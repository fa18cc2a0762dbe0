#pragma once
// Scripts' front of the engine's one global random generator.
#include <cstdint>

class EngineRandom {
 public:
  // Re-seeds the global generator (an instance method, as scripts call it on an instance).
  void SetSeed(int32_t seed);
  // Uniform in [a, b], both ends included.
  static float RangeFloat(float a, float b);
  // Uniform in [a, b), b excluded.
  static int32_t RangeInt(int32_t a, int32_t b);
};
