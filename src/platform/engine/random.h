#pragma once
// The engine's one global random generator: seedable, main thread only.
#include <cstdint>

namespace keelson::engine {

class Random {
 public:
  static void InitState(uint32_t seed);
  // Uniform in [min, max], both ends included.
  static float Range(float min, float max);
  // Uniform in [min, max); min when max <= min.
  static int32_t Range(int32_t min, int32_t max);
  // Uniform in [0, 1].
  static float Value();
};

}  // namespace keelson::engine
