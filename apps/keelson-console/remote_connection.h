#pragma once
// One TCP connection to a host's remote console: command lines out, the console's strings in.
// Non-blocking reads, so the client's loop can watch the terminal at the same time.
#include <optional>
#include <string>
#include <vector>

#include "debugconsole/remote_wire.h"

namespace keelson::console {

class RemoteConnection {
 public:
  RemoteConnection() = default;
  ~RemoteConnection();
  RemoteConnection(const RemoteConnection&) = delete;
  RemoteConnection& operator=(const RemoteConnection&) = delete;

  // Connects to host:port (a name or an address); false when nobody listens.
  bool Connect(const std::string& host, int port);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  bool Send(const std::string& line);
  // Reads what has arrived; false when the connection has ended (or sent something unreadable).
  bool Receive(std::vector<std::string>& strings);

 private:
  int fd_ = -1;
  Bramble::Debuger::RemoteStringReader reader_;
};

}  // namespace keelson::console
