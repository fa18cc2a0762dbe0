#pragma once
// Status codes a channel reports through its error callback, beside socket error numbers.
#include <cstdint>

namespace Keelson {

struct ErrorCode {
  static constexpr int32_t ERR_SocketConnSucc = 100000;
  // A receive or send transferred 0 bytes.
  static constexpr int32_t ERR_PeerDisconnect = 102008;
  // A Send was refused because the send buffer reached its limit (the peer is not reading).
  static constexpr int32_t ERR_SocketCantSend = 102009;
  // The parser rejected a size field.
  static constexpr int32_t ERR_SocketError = 102010;
  // Never raised by the host; scripts use it.
  static constexpr int32_t ERR_SocketConnError = 102011;
};

}  // namespace Keelson
