#pragma once
// The script debugger's socket: a TCP listener for one editor at a time, speaking the Debug Adapter
// Protocol's framing ("Content-Length: N\r\n\r\n" and N bytes of JSON). It listens on loopback unless
// told otherwise. Input that is not that framing, a header past 4 KiB or a body past 16 MiB closes
// the client (with one warning) and the listener goes on. Main thread only; nothing here blocks
// unless asked to wait.
#include <optional>
#include <string>
#include <string_view>

namespace keelson::js::debugger {

class DapConnection {
 public:
  // Throws std::runtime_error naming the address when it cannot listen.
  DapConnection(const std::string& host, int port);
  ~DapConnection();
  DapConnection(const DapConnection&) = delete;
  DapConnection& operator=(const DapConnection&) = delete;

  int Port() const { return port_; }
  bool Connected() const { return client_ >= 0; }
  // The next whole message: waits up to `timeoutMs` (0 polls, -1 waits as long as it takes) and
  // accepts a client when none is connected. Empty when none came in time or the client left.
  std::optional<std::string> Next(int timeoutMs);
  // True once after the client went away (closed, or dropped for bad input).
  bool TakeDisconnected();
  void Send(std::string_view json);

 private:
  void Accept();
  bool ReadReady();  // false when the client is gone
  std::optional<std::string> TakeMessage();
  void Drop(const std::string& why);

  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
  bool disconnected_ = false;
  std::string pending_;
};

}  // namespace keelson::js::debugger
