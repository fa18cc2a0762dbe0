#pragma once
// An image in memory: 8-bit RGBA pixels, rows top to bottom.
#include <cstdint>
#include <vector>

namespace keelson::engine {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

}  // namespace keelson::engine
