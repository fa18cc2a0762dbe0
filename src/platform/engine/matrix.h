#pragma once
// 4x4 matrices for drawing: column-major (m[column * 4 + row]), as the GPU reads them. Points are
// columns, so a * b applies b first.
#include "platform/engine/math.h"

namespace keelson::engine {

struct Matrix4x4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4x4 Identity() { return {}; }
  // Translation, then rotation, then scale, applied to a point in that reverse order (scale first).
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  static Matrix4x4 Orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
  // Vertical field of view in degrees.
  static Matrix4x4 Perspective(float fieldOfView, float aspect, float zNear, float zFar);
  // The inverse of a rotation and translation (no scale): from world space into that frame.
  static Matrix4x4 InverseRigid(Vector3 position, Quaternion rotation);

  float operator()(int row, int column) const { return m[column * 4 + row]; }
  Vector3 MultiplyPoint(Vector3 p) const;  // with the perspective divide
  // For a matrix whose last row is 0 0 0 1 (TRS's): MultiplyPoint's result without its divide by 1.
  Vector3 MultiplyPointAffine(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
};

}  // namespace keelson::engine
