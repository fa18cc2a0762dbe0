/*
 * Builds and combines the 4x4 transforms used for drawing. Each builder starts from the identity
 * that a default Matrix4x4 holds and overwrites only the cells it needs. Both projections look
 * down negative z and map the near plane to -1 and the far plane to 1.
 */
#include "platform/engine/matrix.h"

#include <cmath>
#include <numbers>

namespace keelson::engine {

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      // Row of a times column of b. The result goes into a separate matrix, so the inputs stay
      // intact while they are read.
      for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = sum;
    }
  return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
  // The columns of the matrix are the images of the unit axes, each stretched by its own scale.
  const Vector3 x = q.Rotate({1, 0, 0}) * s.x, y = q.Rotate({0, 1, 0}) * s.y, z = q.Rotate({0, 0, 1}) * s.z;
  Matrix4x4 r;
  r.m[0] = x.x, r.m[1] = x.y, r.m[2] = x.z;
  r.m[4] = y.x, r.m[5] = y.y, r.m[6] = y.z;
  r.m[8] = z.x, r.m[9] = z.y, r.m[10] = z.z;
  r.m[12] = p.x, r.m[13] = p.y, r.m[14] = p.z;
  return r;
}

Matrix4x4 Matrix4x4::InverseRigid(Vector3 p, Quaternion q) {
  const Vector3 x = q.Rotate({1, 0, 0}), y = q.Rotate({0, 1, 0}), z = q.Rotate({0, 0, 1});
  Matrix4x4 r;  // the transposed rotation, then the translation turned into that frame
  r.m[0] = x.x, r.m[4] = x.y, r.m[8] = x.z;
  r.m[1] = y.x, r.m[5] = y.y, r.m[9] = y.z;
  r.m[2] = z.x, r.m[6] = z.y, r.m[10] = z.z;
  // Minus the dot product of each axis with p, so p itself maps to the origin.
  r.m[12] = -(x.x * p.x + x.y * p.y + x.z * p.z);
  r.m[13] = -(y.x * p.x + y.y * p.y + y.z * p.z);
  r.m[14] = -(z.x * p.x + z.y * p.y + z.z * p.z);
  return r;
}

Matrix4x4 Matrix4x4::Orthographic(float l, float r, float b, float t, float n, float f) {
  Matrix4x4 o;
  o.m[0] = 2 / (r - l);
  o.m[5] = 2 / (t - b);
  o.m[10] = -2 / (f - n);
  o.m[12] = -(r + l) / (r - l);
  o.m[13] = -(t + b) / (t - b);
  o.m[14] = -(f + n) / (f - n);
  return o;
}

Matrix4x4 Matrix4x4::Perspective(float fieldOfView, float aspect, float n, float f) {
  // Dividing by 360 rather than 180 halves the angle as well: 90 degrees gives tan(45 degrees), so
  // cot is 1.
  const float cot = 1 / std::tan(fieldOfView * std::numbers::pi_v<float> / 360);
  Matrix4x4 p;
  p.m[0] = cot / aspect;
  p.m[5] = cot;
  p.m[10] = (f + n) / (n - f);
  // Puts -z into w, so MultiplyPoint's divide shrinks distant points; m[15] must drop the
  // identity's 1 for that.
  p.m[11] = -1;
  p.m[14] = 2 * f * n / (n - f);
  p.m[15] = 0;
  return p;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // With w at 0 there is no finite point, so the undivided coordinates are returned.
  return w == 0 ? Vector3{x, y, z} : Vector3{x / w, y / w, z / w};
}

}  // namespace keelson::engine
