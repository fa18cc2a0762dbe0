#pragma once
// MurmurHash2, 32-bit, over little-endian 4-byte blocks. One difference from the published algorithm:
// empty input hashes to 0 whatever the seed.
#include <cstdint>
#include <string>
#include <vector>

namespace Keelson {

class MurmurHash2 {
 public:
  static constexpr uint32_t m = 0x5BD1E995;
  static constexpr int r = 24;
  static constexpr uint32_t DefaultSeed = 0xC58F1A7A;

  // The UTF-8 bytes of data, with the default seed.
  static uint32_t Hash(const std::string& data);
  static uint32_t Hash(const std::vector<uint8_t>& data);
  static uint32_t Hash(const std::vector<uint8_t>& data, uint32_t seed);
};

}  // namespace Keelson
