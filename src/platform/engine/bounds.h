/*
 * Growing a box goes through its corners and back to centre and half size. It always keeps what
 * the box already held, so start from the first point, not from a zero box, which would keep the
 * origin inside.
 */
#pragma once
// An axis-aligned box, as a centre and the half size along each axis.
#include <algorithm>

#include "platform/engine/math.h"

namespace keelson::engine {

struct Bounds {
  Vector3 center;
  Vector3 extents;

  // Along one axis, 2 to 6 gives centre 4 and extent 2.
  static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
  Vector3 Size() const { return extents * 2; }
  bool Contains(Vector3 p) const {
    const Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // Grows to enclose the point.
  void Encapsulate(Vector3 p) {
    const Vector3 lo = Min(), hi = Max();
    *this = FromMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                       {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
  }
  // Two opposite corners are enough, as each axis grows on its own.
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.Min());
    Encapsulate(b.Max());
  }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace keelson::engine
