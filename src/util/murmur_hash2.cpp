#include "util/murmur_hash2.h"

#include <cstddef>

namespace Keelson {

namespace {
uint32_t HashBytes(const uint8_t* data, size_t length, uint32_t seed) {
  constexpr uint32_t m = MurmurHash2::m;
  constexpr int r = MurmurHash2::r;
  if (length == 0) return 0;

  // The length enters as 32 bits, as in the published algorithm.
  uint32_t h = seed ^ static_cast<uint32_t>(length);
  const uint8_t* p = data;
  for (size_t blocks = length / 4; blocks > 0; --blocks, p += 4) {
    // Assembled byte by byte: little-endian on any host, and the compiler turns it into one load.
    uint32_t k = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
  }

  switch (length & 3) {
    case 3:
      h ^= uint32_t{p[2]} << 16;
      [[fallthrough]];
    case 2:
      h ^= uint32_t{p[1]} << 8;
      [[fallthrough]];
    case 1:
      h ^= p[0];
      h *= m;
  }

  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

}  // namespace

uint32_t MurmurHash2::Hash(const std::string& data) {
  return HashBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size(), DefaultSeed);
}

uint32_t MurmurHash2::Hash(const std::vector<uint8_t>& data) {
  return HashBytes(data.data(), data.size(), DefaultSeed);
}

uint32_t MurmurHash2::Hash(const std::vector<uint8_t>& data, uint32_t seed) {
  return HashBytes(data.data(), data.size(), seed);
}

}  // namespace Keelson
