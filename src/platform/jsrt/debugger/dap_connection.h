#pragma once
// The script debugger's socket: a TCP listener for one editor at a time, speaking the Debug Adapter
// Protocol's framing (DapReader). It listens on loopback unless told otherwise.
//
// Its own thread does the socket I/O: it accepts, reads whole messages into an inbox the main thread
// takes them from, and writes what the main thread queued, so a send never blocks the game. A client
// is dropped, with a warning naming why, when what it sends is not the protocol, when more than
// 16 MiB it has not read wait to be sent, and when a message header is not complete 5 s after the
// connection or after the header began (a half header would hold the one slot). The listener goes
// on. At the end, what is queued gets a second to go out. Everything but the I/O thread's own work is
// main thread only.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/jsrt/debugger/dap_reader.h"

namespace keelson::js::debugger {

class DapConnection {
 public:
  static constexpr std::chrono::seconds kHeaderDeadline{5};
  static constexpr size_t kMaxUnsent = 16 << 20;

  // Throws std::runtime_error naming the address when it cannot listen.
  DapConnection(const std::string& host, int port);
  ~DapConnection();
  DapConnection(const DapConnection&) = delete;
  DapConnection& operator=(const DapConnection&) = delete;

  int Port() const { return port_; }
  // The client the messages taken so far came from: a number of its own for each connection, 0
  // when none is connected.
  uint64_t Client() const { return client_; }
  bool Connected() const { return client_ != 0; }
  // The next whole message: waits up to `timeoutMs` (0 polls). Empty when none came in time, or when
  // the client left (TakeDisconnected then says so).
  std::optional<std::string> Next(int timeoutMs);
  // True once after the client went away (closed, or dropped).
  bool TakeDisconnected();
  // Queues a message for the client of Client(); nothing when that one has gone.
  void Send(std::string_view json);

 private:
  struct Arrival {
    enum class Kind { Joined, Message, Left } kind;
    uint64_t client;
    std::string message;
  };

  // The I/O thread.
  void Serve();
  void Accept();
  void Read();
  void Write();
  void Close(const std::string& why);
  void UpdateDeadline(bool reading);
  void Wake();

  int port_ = 0;
  int listener_ = -1;
  int wake_ = -1;  // an eventfd: the main thread has queued something, or it is time to stop

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Arrival> inbox_;
  size_t inboxBytes_ = 0;
  std::deque<std::string> outbox_;
  size_t unsentBytes_ = 0;  // the outbox and what of sending_ is not sent yet
  uint64_t sendingTo_ = 0;  // the client the outbox is for; 0 once it has gone
  std::string dropWhy_;     // the main thread asks the I/O thread to drop the client
  bool stopping_ = false;

  // The I/O thread's own.
  int fd_ = -1;
  uint64_t lastClient_ = 0;
  DapReader reader_;
  bool beforeFirstHeader_ = false;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::string sending_;
  size_t sentOfSending_ = 0;

  // The main thread's own.
  uint64_t client_ = 0;
  bool disconnected_ = false;

  std::thread thread_;
};

}  // namespace keelson::js::debugger
