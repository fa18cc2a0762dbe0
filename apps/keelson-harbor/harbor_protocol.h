#pragma once
// The demo opcodes keelson-harbor answers (README.md describes each). Opcodes are little-endian on the
// wire, as scripts write them with ByteHelper.WriteTo.
#include <cstdint>

namespace harbor {

enum Opcode : uint16_t {
  Echo = 1,
  Time = 2,
  Broadcast = 3,
  Close = 4,
  Reset = 5,
  BadFrame = 6,
  Repeat = 7,
  Unknown = 0xFFFF,
};

}  // namespace harbor
