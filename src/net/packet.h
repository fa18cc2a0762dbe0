#pragma once
// Wire format of one packet: a 4-byte big-endian signed size, then `size` bytes of payload (a 2-byte
// opcode and the message). The host frames payloads and never looks inside them.
#include <cstdint>

namespace Keelson {

struct Packet {
  static constexpr int32_t PacketSizeLength = 4;
  static constexpr int32_t MinPacketSize = 2;
  static constexpr int32_t OpcodeIndex = 0;
  static constexpr int32_t MessageIndex = 2;
  // 16 x 65535: the largest size field accepted, and the largest payload a channel sends.
  static constexpr int32_t MaxPacketSize = 1048560;
};

enum class ParserState : int32_t { PacketSize = 0, PacketBody = 1 };

}  // namespace Keelson
