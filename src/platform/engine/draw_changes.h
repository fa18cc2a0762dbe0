#pragma once
// A count of the changes that may alter what renderers which report their changes draw, or where they
// sort (renderer.h): their fields, materials, layers, transforms, and renderers made or destroyed. A
// camera that kept its frame while the count stood still draws it again without sorting or building.
// Main thread only.
#include <cstdint>

namespace keelson::engine::DrawChanges {

inline uint64_t count = 0;

inline uint64_t Count() { return count; }
inline void Note() { ++count; }

}  // namespace keelson::engine::DrawChanges
