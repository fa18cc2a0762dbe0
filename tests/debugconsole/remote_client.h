#pragma once
// A test's remote viewer client over real loopback TCP: sends command lines, reads the console's
// strings pass by pass. Reads wait at most 20 s.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "debugconsole/remote_wire.h"

namespace keelson::testing {

class RemoteClient {
 public:
  // `address`: an IPv4 address in dotted form.
  explicit RemoteClient(int port, const char* address = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{20, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &peer.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
  }
  ~RemoteClient() { close(fd_); }
  RemoteClient(const RemoteClient&) = delete;
  RemoteClient& operator=(const RemoteClient&) = delete;

  bool Connected() const { return connected_; }

  void SendRaw(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Send(const std::string& line) {
    std::string bytes;
    Bramble::Debuger::AppendRemoteString(bytes, line);
    SendRaw(bytes);
  }

  // The next string; nullopt once the connection has ended (or nothing came in 20 s).
  std::optional<std::string> Next() {
    while (strings_.empty()) {
      uint8_t buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return std::nullopt;
      std::vector<std::string> got;
      if (!reader_.Feed(std::span(buffer, static_cast<size_t>(n)), got)) return std::nullopt;
      strings_.insert(strings_.end(), got.begin(), got.end());
    }
    std::string s = std::move(strings_.front());
    strings_.pop_front();
    return s;
  }
  // The strings of one pass, without its empty end mark; nullopt when the connection ended.
  std::optional<std::vector<std::string>> Pass() {
    std::vector<std::string> pass;
    for (;;) {
      auto s = Next();
      if (!s) return std::nullopt;
      if (s->empty()) return pass;
      pass.push_back(std::move(*s));
    }
  }
  // Reads until the console closes the connection; false when it stays open for 20 s.
  bool ClosedByPeer() {
    for (;;) {
      uint8_t buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n == 0) return true;
      if (n < 0) return errno == ECONNRESET;
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  Bramble::Debuger::RemoteStringReader reader_;
  std::deque<std::string> strings_;
};

}  // namespace keelson::testing
