#pragma once
// A 64-bit id split into a time stamp (seconds since 1970) and a counter within that second.
//
// ToLong writes time:30 | value:16 | zero:18 from the top bit down, so ids of current dates are
// negative. The id constructor reads an older layout, time:32 | value:16 in the low 48 bits, which scripts
// still depend on; the two therefore do not round-trip.
#include <cstdint>
#include <string>

namespace Keelson {

struct IdStruct {
  uint32_t Time = 0;
  uint16_t Value = 0;

  IdStruct() = default;
  IdStruct(uint32_t time, uint16_t value) : Time(time), Value(value) {}
  explicit IdStruct(int64_t id);

  int64_t ToLong() const;
  std::string ToString() const;
};

}  // namespace Keelson
