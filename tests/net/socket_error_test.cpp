/*
 * Checks the translation of errno values and asio error codes into Windows Sockets numbers. A
 * table drives both entry points, the one taking a plain errno and the one taking an error code,
 * and expects the same answer from each. A last test covers codes whose meaning depends on more
 * than an errno value.
 */
#include "net/socket_error.h"

#include <gtest/gtest.h>

#include <asio/error.hpp>
#include <cerrno>

namespace Keelson {
namespace {

// A socketError of -1 marks an errno without a number of its own.
struct ErrnoCase {
  int errnoValue;
  int32_t socketError;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << "errno " << c.errnoValue; }

class SocketErrorTable : public ::testing::TestWithParam<ErrnoCase> {};

// The system category makes the second call carry the same errno, so the two functions cannot
// drift apart unnoticed.
TEST_P(SocketErrorTable, PlatformErrnoMapsToWindowsSocketsNumber) {
  EXPECT_EQ(SocketErrorFromErrno(GetParam().errnoValue), GetParam().socketError);
  EXPECT_EQ(SocketErrorFromCode(std::error_code(GetParam().errnoValue, std::system_category())),
            GetParam().socketError);
}

// Test names are built from the errno number and must be unique. On Linux EAGAIN equals
// EWOULDBLOCK, so a row for it would clash with the existing one.
INSTANTIATE_TEST_SUITE_P(SocketError, SocketErrorTable,
                         ::testing::Values(ErrnoCase{ECONNRESET, 10054}, ErrnoCase{ETIMEDOUT, 10060},
                                           ErrnoCase{ECONNREFUSED, 10061}, ErrnoCase{ECANCELED, 995},
                                           ErrnoCase{ECONNABORTED, 10053}, ErrnoCase{ENETUNREACH, 10051},
                                           ErrnoCase{EHOSTUNREACH, 10065}, ErrnoCase{EADDRINUSE, 10048},
                                           ErrnoCase{EADDRNOTAVAIL, 10049}, ErrnoCase{EAFNOSUPPORT, 10047},
                                           ErrnoCase{ENOTCONN, 10057}, ErrnoCase{EPIPE, 10058},
                                           ErrnoCase{EWOULDBLOCK, 10035}, ErrnoCase{EINPROGRESS, 10036},
                                           ErrnoCase{EISCONN, 10056}, ErrnoCase{EMFILE, 10024},
                                           ErrnoCase{ENOBUFS, 10055}, ErrnoCase{EINVAL, 10022},
                                           ErrnoCase{EACCES, 10013}, ErrnoCase{EINTR, 10004},
                                           ErrnoCase{ENOENT, -1}, ErrnoCase{EIO, -1}),
                         [](const auto& info) { return "Errno" + std::to_string(info.param.errnoValue); });

// The category matters as well as the value: asio's eof has the number 2, as ENOENT has on Linux,
// yet it must give 0 where ENOENT gives -1. An empty code means success and also gives 0.
TEST(SocketError, OutcomesThatAreNotErrnoValues) {
  EXPECT_EQ(SocketErrorFromCode({}), 0);
  EXPECT_EQ(SocketErrorFromCode(asio::error::eof), 0);  // the peer closed: 0 bytes, not an error
  EXPECT_EQ(SocketErrorFromCode(asio::error::operation_aborted), 995);
  EXPECT_EQ(SocketErrorFromCode(asio::error::already_open), -1);
  EXPECT_EQ(SocketErrorFromCode(asio::error::connection_refused), 10061);
  EXPECT_EQ(SocketErrorFromCode(asio::error::connection_reset), 10054);
}

}  // namespace
}  // namespace Keelson
