#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Keelson::testing {

namespace {

// Reads errno, so it must be called before anything else can change it.
[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

uint16_t BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) Fail("getsockname");
  return ntohs(addr.sin_port);
}

}  // namespace

LoopbackPeer::LoopbackPeer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) Fail("socket");
  // Port 0 lets the kernel choose a free port, which BoundPort reads back below.
  sockaddr_in addr = Loopback(0);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("bind");
  if (listen(listener_, 4) != 0) Fail("listen");
  port_ = BoundPort(listener_);
}

LoopbackPeer::~LoopbackPeer() {
  if (connection_ >= 0) close(connection_);
  if (listener_ >= 0) close(listener_);
}

std::string LoopbackPeer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

void LoopbackPeer::Accept() {
  connection_ = accept(listener_, nullptr, nullptr);
  if (connection_ < 0) Fail("accept");
  int one = 1;
  setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void LoopbackPeer::Write(const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process. send may take only part of the data, hence the loop.
    ssize_t n = send(connection_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0) Fail("send");
    sent += static_cast<size_t>(n);
  }
}

bool LoopbackPeer::Poll() {
  uint8_t chunk[65536];
  for (;;) {
    // The flag makes only this call non-blocking; Write still relies on a blocking socket.
    ssize_t n = recv(connection_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      received_.insert(received_.end(), chunk, chunk + n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    Fail("recv");
  }
}

void LoopbackPeer::Close() {
  close(connection_);
  // Keeps the destructor from closing the same descriptor number twice.
  connection_ = -1;
}

void LoopbackPeer::Reset() {
  // Lingering with a zero timeout makes close send RST and drop unsent data.
  linger abortive{1, 0};
  setsockopt(connection_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  Close();
}

uint16_t ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("bind");
  uint16_t port = BoundPort(fd);
  close(fd);  // bound but never listening: connects are refused
  return port;
}

std::vector<uint8_t> Frame(const std::vector<uint8_t>& payload) {
  auto n = static_cast<uint32_t>(payload.size());
  std::vector<uint8_t> out(4 + payload.size());
  // A payload of 258 bytes gives 0, 0, 1, 2.
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (24 - 8 * i));
  std::copy(payload.begin(), payload.end(), out.begin() + 4);
  return out;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

}  // namespace Keelson::testing
