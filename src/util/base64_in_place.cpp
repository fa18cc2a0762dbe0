#include "util/base64_in_place.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Works from the back: the group of 3 bytes at 3i becomes 4 characters at 4i, which only covers bytes
// of the groups after it, and those are already done.

namespace Keelson {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t GroupsPerBlock = 8;  // 24 bytes in, 32 characters out

void ExpandGroup(char* data, size_t group) {
  const auto* in = reinterpret_cast<const unsigned char*>(data + 3 * group);
  const uint32_t bits = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
  char* out = data + 4 * group;
  out[0] = Alphabet[bits >> 18];
  out[1] = Alphabet[bits >> 12 & 63];
  out[2] = Alphabet[bits >> 6 & 63];
  out[3] = Alphabet[bits & 63];
}

// The 1 or 2 bytes after the last whole group.
void ExpandTail(char* data, size_t group, size_t bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(data + 3 * group);
  const uint32_t bits = uint32_t{in[0]} << 16 | (bytes == 2 ? uint32_t{in[1]} << 8 : 0);
  char* out = data + 4 * group;
  out[0] = Alphabet[bits >> 18];
  out[1] = Alphabet[bits >> 12 & 63];
  out[2] = bytes == 2 ? Alphabet[bits >> 6 & 63] : '=';
  out[3] = '=';
}

#if defined(__x86_64__)
// Blocks [first, end) of 8 groups, last block first. Each reads 32 bytes from 4 before its own 24, so
// `first` must be at least 1.
__attribute__((target("avx2"))) void ExpandBlocksAvx2(char* data, size_t first, size_t end) {
  // Per 32-bit lane, the group's bytes b0 b1 b2 as b1 b0 b2 b1, so that each 16-bit half holds two
  // of the four 6-bit values where a multiply can move them.
  const __m256i spread = _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,  //
                                         14, 15, 13, 14, 11, 12, 10, 11, 8, 9, 7, 8, 5, 6, 4, 5);
  // Added to a 6-bit value by its range: A-Z, a-z, 0-9, '+', '/'.
  const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                           65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
  for (size_t block = end; block-- > first;) {
    const __m256i in = _mm256_shuffle_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 24 * block - 4)), spread);
    const __m256i first2 = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0fc0fc00)),
                                              _mm256_set1_epi32(0x04000040));
    const __m256i last2 = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003f03f0)),
                                             _mm256_set1_epi32(0x01000010));
    const __m256i values = _mm256_or_si256(first2, last2);
    __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    range = _mm256_sub_epi8(range, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
    const __m256i text = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + 32 * block), text);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void ExpandToBase64InPlace(char* data, size_t size) {
  const size_t groups = size / 3;
  if (size % 3 != 0) ExpandTail(data, groups, size % 3);
  size_t group = groups;
#if defined(__x86_64__)
  if (HasAvx2() && groups >= 2 * GroupsPerBlock) {
    const size_t blocks = groups / GroupsPerBlock;
    while (group > blocks * GroupsPerBlock) ExpandGroup(data, --group);
    ExpandBlocksAvx2(data, 1, blocks);
    group = GroupsPerBlock;
  }
#endif
  while (group > 0) ExpandGroup(data, --group);
}

}  // namespace Keelson
