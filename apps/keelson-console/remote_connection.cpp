/*
 * Holds one TCP socket in fd_, which is -1 while closed. Connect takes the first resolved address
 * that answers, Send writes a whole framed line before it returns, and Receive passes the bytes
 * that have arrived to reader_, which cuts them into strings. Send and Receive use fd_ unchecked,
 * so call them only while the connection is open.
 */
#include "remote_connection.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace keelson::console {

namespace {

// Connecting to a free loopback port in the ephemeral range can meet itself (TCP's simultaneous
// open): the socket's own address is then its peer's.
bool ConnectedToItself(int fd) {
  sockaddr_storage self{}, peer{};
  socklen_t selfLength = sizeof self, peerLength = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0 ||
      getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
    return false;
  return selfLength == peerLength && std::memcmp(&self, &peer, selfLength) == 0;
}

}  // namespace

RemoteConnection::~RemoteConnection() { Close(); }

bool RemoteConnection::Connect(const std::string& host, int port) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 && !ConnectedToItself(fd)) {
      fd_ = fd;
      break;
    }
    close(fd);
  }
  freeaddrinfo(found);
  // A new connection must not join its first bytes to a string the previous one left half read.
  reader_ = {};
  return fd_ >= 0;
}

void RemoteConnection::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool RemoteConnection::Send(const std::string& line) {
  std::string bytes;
  Bramble::Debuger::AppendRemoteString(bytes, line);
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a vanished host an error return; SIGPIPE would end the client.
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool RemoteConnection::Receive(std::vector<std::string>& strings) {
  uint8_t buffer[16 * 1024];
  const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  // Having nothing to read yet, or being interrupted, still counts as open.
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  if (n == 0) return false;
  return reader_.Feed(std::span(buffer, static_cast<size_t>(n)), strings);
}

}  // namespace keelson::console
