#pragma once
// A list of 2D points (a polygon's corners) crosses as an array, a copy either way.
#include <vector>

#include "platform/engine/math.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/binding_array.h"

namespace keelson::js {

template <>
struct Convert<std::vector<engine::Vector2>> : VectorAsArray<engine::Vector2> {};

}  // namespace keelson::js
