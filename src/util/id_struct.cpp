#include "util/id_struct.h"

namespace Keelson {

IdStruct::IdStruct(int64_t id)
    : Time(static_cast<uint32_t>(static_cast<uint64_t>(id) >> 16)), Value(static_cast<uint16_t>(id)) {}

int64_t IdStruct::ToLong() const {
  // The shift drops the two high bits of Time.
  const uint64_t bits = (static_cast<uint64_t>(Time) << 34) | (static_cast<uint64_t>(Value) << 18);
  return static_cast<int64_t>(bits);
}

std::string IdStruct::ToString() const {
  return " time: " + std::to_string(Time) + ", value: " + std::to_string(Value);
}

}  // namespace Keelson
