#pragma once
// Rotations compared as rotations: Euler angles name one rotation many ways (-90 and 270).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/math.h"

namespace keelson::testing {

// Degrees between two rotations: the angle of the rotation from one to the other, worked out from
// its sine and cosine, since an arc cosine near 1 loses what float precision there is.
inline double DegreesBetween(engine::Quaternion a, engine::Quaternion b) {
  const engine::Quaternion d = a.Inverse() * b;
  const double sine = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  return 2 * std::atan2(sine, std::fabs(double(d.w))) * 180 / 3.141592653589793;
}

inline ::testing::AssertionResult SameRotation(engine::Quaternion actual, engine::Vector3 expectedEuler) {
  const double off = DegreesBetween(actual, engine::Quaternion::FromEuler(expectedEuler));
  if (off < 0.01f) return ::testing::AssertionSuccess();
  const engine::Vector3 e = actual.ToEuler();
  return ::testing::AssertionFailure()
         << "rotation (" << e.x << ", " << e.y << ", " << e.z << ") is " << off << " degrees from ("
         << expectedEuler.x << ", " << expectedEuler.y << ", " << expectedEuler.z << ")";
}

}  // namespace keelson::testing
