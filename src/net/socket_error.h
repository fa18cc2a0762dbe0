#pragma once
// Socket errors reach scripts in the Windows Sockets numbering (10054 reset, 10061 refused, 995 aborted,
// -1 unspecified, ...), whatever the platform's own codes are, so that game scripts see one set of
// numbers on every platform.
#include <cstdint>
#include <system_error>

namespace Keelson {

namespace SocketError {
inline constexpr int32_t Success = 0;
inline constexpr int32_t Unspecified = -1;
inline constexpr int32_t OperationAborted = 995;
inline constexpr int32_t ConnectionReset = 10054;
inline constexpr int32_t TimedOut = 10060;
inline constexpr int32_t ConnectionRefused = 10061;
}  // namespace SocketError

// The number for a platform errno value; Unspecified for one the table does not know.
int32_t SocketErrorFromErrno(int errnoValue);
// The number for the outcome of a socket operation. End of stream is not an error (0): the operation
// simply transferred 0 bytes.
int32_t SocketErrorFromCode(const std::error_code& error);

}  // namespace Keelson
