/*
 * Checks that a seed repeats the sequence of draws and that ranges keep to their bounds. SetSeed
 * is called on an instance but the draws are static, so the generator state is shared and each
 * test seeds it before drawing.
 */
#include "util/engine_random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<float> Draws(int seed) {
  EngineRandom random;
  random.SetSeed(seed);
  std::vector<float> draws;
  for (int i = 0; i < 8; ++i) {
    draws.push_back(EngineRandom::RangeFloat(-1.0f, 1.0f));
    draws.push_back(static_cast<float>(EngineRandom::RangeInt(0, 1000)));
  }
  return draws;
}

TEST(EngineRandom, SeedRepeatsTheSequence) {
  EXPECT_EQ(Draws(42), Draws(42));
  EXPECT_EQ(Draws(-7), Draws(-7));  // a negative seed is a seed like any other
  EXPECT_NE(Draws(42), Draws(43));
}

TEST(EngineRandom, IntegerRangeExcludesItsUpperBound) {
  EngineRandom().SetSeed(1);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(EngineRandom::RangeInt(-1, 2));
  EXPECT_EQ(seen, (std::set<int32_t>{-1, 0, 1}));
  // From 5 up to but excluding 6 leaves a single possible value.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(EngineRandom::RangeInt(5, 6), 5);
}

TEST(EngineRandom, FloatRangeStaysWithinBothBounds) {
  EngineRandom().SetSeed(2);
  for (int i = 0; i < 2000; ++i) {
    const float x = EngineRandom::RangeFloat(2.0f, 3.0f);
    EXPECT_GE(x, 2.0f);
    EXPECT_LE(x, 3.0f);
  }
  EXPECT_EQ(EngineRandom::RangeFloat(4.0f, 4.0f), 4.0f);
}

}  // namespace
