/*
 * Builds rotations from Euler angles in degrees, turns them back into angles and applies them to
 * vectors. FromEuler multiplies three single-axis quaternions, ToEuler undoes exactly that order,
 * and Rotate relies on the product operator. The formulas expect unit quaternions.
 */
#include "platform/engine/math.h"

#include <algorithm>
#include <numbers>

namespace keelson::engine {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

Quaternion AxisAngle(float ax, float ay, float az, float degrees) {
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {ax * s, ay * s, az * s, std::cos(half)};
}

// fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 359.9995f) d = 0;  // rounding just below a full turn reads as 0
  return d;
}
}  // namespace

Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion Quaternion::FromEuler(Vector3 degrees) {
  return AxisAngle(0, 1, 0, degrees.y) * AxisAngle(1, 0, 0, degrees.x) * AxisAngle(0, 0, 1, degrees.z);
}

Vector3 Quaternion::ToEuler() const {
  // Inverse of FromEuler for the y * x * z order.
  const float sinX = std::clamp(2.0f * (w * x - y * z), -1.0f, 1.0f);
  float ex, ey, ez;
  // At x = 90 only y - z can be recovered, and at -90 only y + z: angles (90, 30, 10) come back as
  // (90, 20, 0), which is the same rotation.
  if (std::fabs(sinX) > 0.99999f) {  // gimbal lock: fold z into y
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(2.0f * (x * z - w * y) * -1.0f, 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * kRadToDeg;
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
  }
  return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

Vector3 Quaternion::Rotate(Vector3 v) const {
  const Quaternion p{v.x, v.y, v.z, 0};
  // Inverse just negates x, y and z, so a quaternion of length 2 would also scale the vector by 4.
  const Quaternion r = (*this) * p * Inverse();
  return {r.x, r.y, r.z};
}

}  // namespace keelson::engine
