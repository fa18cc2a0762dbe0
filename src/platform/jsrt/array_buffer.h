#pragma once
// The script byte buffer as native code sees it: the bytes of a JavaScript ArrayBuffer, copied at the
// boundary in both directions so that neither side can change the other's buffer later.
#include <cstdint>
#include <vector>

namespace keelson::js {

struct ArrayBuffer {
  std::vector<uint8_t> bytes;
  friend bool operator==(const ArrayBuffer&, const ArrayBuffer&) = default;
};

}  // namespace keelson::js
