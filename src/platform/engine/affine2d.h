#pragma once
// 2D affine transforms of screen drawing (y grows downward, angles in degrees, clockwise on screen),
// and the axis-aligned clips drawn under.
#include <cmath>
#include <numbers>

#include "platform/engine/math.h"

namespace keelson::engine {

struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx; y' = b x + d y + ty

  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  friend Affine2D operator*(const Affine2D& m, const Affine2D& n) {  // n first, then m
    return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,          m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
  }
  // False when it cannot be inverted (a zero scale).
  bool Invert(Affine2D& out) const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    out = {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    return true;
  }
  static Affine2D Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine2D Scale(float x, float y) { return {x, 0, 0, y, 0, 0}; }
  static Affine2D Rotate(float degrees) {
    const float r = degrees * std::numbers::pi_v<float> / 180;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
};

// An axis-aligned clip in the drawing's own units; unclipped by default.
struct ClipRect {
  float left = -1e30f, top = -1e30f, right = 1e30f, bottom = 1e30f;
  bool Contains(Vector2 p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  ClipRect Intersect(const ClipRect& o) const {
    return {std::fmax(left, o.left), std::fmax(top, o.top), std::fmin(right, o.right),
            std::fmin(bottom, o.bottom)};
  }
  bool Empty() const { return right <= left || bottom <= top; }
};

}  // namespace keelson::engine
