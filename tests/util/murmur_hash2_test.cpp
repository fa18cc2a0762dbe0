#include "util/murmur_hash2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Keelson {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Expected values from an independent implementation of the published algorithm, which reproduces the
// published verification value below.
TEST(MurmurHash2, KnownVectors) {
  struct Case {
    std::vector<uint8_t> data;
    uint32_t seed;
    uint32_t hash;
  };
  const Case cases[] = {
      {Bytes("a"), MurmurHash2::DefaultSeed, 0x4C6F6723},  // 1-byte tail
      {Bytes("ab"), MurmurHash2::DefaultSeed, 0x2F6C1130},
      {Bytes("abc"), MurmurHash2::DefaultSeed, 0x2A57C006},
      {Bytes("abcd"), MurmurHash2::DefaultSeed, 0x329F594A},  // one block, no tail
      {Bytes("abcde"), MurmurHash2::DefaultSeed, 0xFCDB5494},
      {Bytes("hello world"), MurmurHash2::DefaultSeed, 0xFA1523C6},
      {Bytes("a"), 0, 0x92685F5E},
      {Bytes("abcd"), 0, 0x26873021},
      {Bytes("abcd"), 1, 0xC93F7A16},
      {Bytes("abc"), 0xFFFFFFFF, 0xEC4B8B60},
      {{0xFF, 0xFE, 0xFD}, 0, 0x3D614590},  // tail bytes are unsigned
  };
  for (const auto& c : cases)
    EXPECT_EQ(MurmurHash2::Hash(c.data, c.seed), c.hash)
        << std::string(c.data.begin(), c.data.end()) << " seed " << c.seed;
}

TEST(MurmurHash2, EmptyInputIsZeroForEverySeed) {
  for (uint32_t seed : {0u, 1u, 256u, MurmurHash2::DefaultSeed, 0xFFFFFFFFu})
    EXPECT_EQ(MurmurHash2::Hash(std::vector<uint8_t>{}, seed), 0u) << seed;
  EXPECT_EQ(MurmurHash2::Hash(std::vector<uint8_t>{}), 0u);
  EXPECT_EQ(MurmurHash2::Hash(std::string()), 0u);
}

// The published verification: keys 0, 01, 01 02, ... of lengths 0..255 hashed with seed 256 - length,
// their hashes hashed with seed 0, must give 0x27864C1E. The empty key is the one place this hash
// differs, so the published algorithm's value for it is put in its slot.
TEST(MurmurHash2, PublishedVerificationValue) {
  std::vector<uint8_t> key, hashes;
  for (uint32_t length = 0; length < 256; ++length) {
    const uint32_t h = length == 0 ? 0xD1E836D3 : MurmurHash2::Hash(key, 256 - length);
    for (int b = 0; b < 4; ++b) hashes.push_back(static_cast<uint8_t>(h >> (8 * b)));
    key.push_back(static_cast<uint8_t>(length));
  }
  EXPECT_EQ(MurmurHash2::Hash(hashes, 0), 0x27864C1Eu);
}

TEST(MurmurHash2, StringAndDefaultSeedOverloads) {
  EXPECT_EQ(MurmurHash2::Hash(std::string("hello world")), 0xFA1523C6u);
  EXPECT_EQ(MurmurHash2::Hash(Bytes("abc")), 0x2A57C006u);
  const std::string sea = "航海";  // hashed as its UTF-8 bytes
  EXPECT_EQ(MurmurHash2::Hash(sea), 0x7E2F27A6u);
}

}  // namespace
}  // namespace Keelson
