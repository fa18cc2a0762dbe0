#pragma once
// The world's navigation plane is x–y, with z toward the camera; Recast and Detour work in a y-up space
// whose ground is x–z. One swap of y and z takes a point either way (it is its own inverse), so the
// world's z becomes the height above the mesh.
#include "platform/engine/math.h"

namespace keelson::navigation {

constexpr engine::Vector3 SwapWorldAndRecast(engine::Vector3 p) { return {p.x, p.z, p.y}; }

}  // namespace keelson::navigation
