/*
 * Translates platform errno values and asio error codes into the single numbering that scripts
 * see. SocketErrorFromCode first settles the outcomes that asio defines itself, then passes system
 * codes to SocketErrorFromErrno for a table lookup. Direct socket calls can use the errno lookup
 * alone.
 */
#include "net/socket_error.h"

#include <asio/error.hpp>
#include <cerrno>

namespace Keelson {

namespace {

// errnoValue is the lookup key and the first matching row wins. Results may repeat, as EMFILE and
// ENFILE both give 10024.
struct ErrnoMapping {
  int errnoValue;
  int32_t socketError;
};

// EAGAIN and EWOULDBLOCK are one value on Linux, so only one of them can be listed.
constexpr ErrnoMapping kErrnoTable[] = {
    {ECANCELED, SocketError::OperationAborted},
    {EINTR, 10004},
    {EBADF, 10009},
    {EACCES, 10013},
    {EFAULT, 10014},
    {EINVAL, 10022},
    {EMFILE, 10024},
    {ENFILE, 10024},
    {EWOULDBLOCK, 10035},
    {EINPROGRESS, 10036},
    {EALREADY, 10037},
    {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},
    {ENETUNREACH, 10051},
    {ENETRESET, 10052},
    {ECONNABORTED, 10053},
    {ECONNRESET, SocketError::ConnectionReset},
    {ENOBUFS, 10055},
    {ENOMEM, 10055},
    {EISCONN, 10056},
    {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},
    {EPIPE, 10058},  // writing after the connection was shut down
    {ETOOMANYREFS, 10059},
    {ETIMEDOUT, SocketError::TimedOut},
    {ECONNREFUSED, SocketError::ConnectionRefused},
    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
};

}  // namespace

int32_t SocketErrorFromErrno(int errnoValue) {
  for (const ErrnoMapping& m : kErrnoTable)
    if (m.errnoValue == errnoValue) return m.socketError;
  return SocketError::Unspecified;
}

int32_t SocketErrorFromCode(const std::error_code& error) {
  if (!error) return SocketError::Success;
  // Callers recognise the end of the stream by success with 0 bytes, so it must not fall through
  // to Unspecified.
  if (error == asio::error::eof) return SocketError::Success;
  if (error == asio::error::operation_aborted) return SocketError::OperationAborted;
  // asio reports errno values in a category of its own.
  const std::error_category& category = error.category();
  // Only these categories carry errno values; the same integer in another category means something
  // else and must not reach the table.
  if (category == asio::error::get_system_category() || category == std::system_category() ||
      category == std::generic_category())
    return SocketErrorFromErrno(error.value());
  return SocketError::Unspecified;
}

}  // namespace Keelson
