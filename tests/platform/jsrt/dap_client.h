/*
 * Connects to a debugger on the loopback address and exchanges framed JSON with it, all on the
 * calling thread. Requests take rising sequence numbers and go out through SendRaw, while incoming
 * bytes gather in buffer_ until Read can cut one whole message from them. Response and Event both
 * draw on Read and set events they did not want aside in events_, where a later Event call finds
 * them. Responses met while waiting for something else are dropped, so read a request's response
 * before waiting for an event that may follow it.
 */
#pragma once
// A Debug Adapter Protocol client for the debugger tests: a blocking TCP connection, "Content-Length"
// framing, JSON messages. Every wait has a limit, so a silent debugger fails the test instead of
// hanging it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

namespace keelson::js::testing {

class DapClient {
 public:
  // Tries again every 5 ms for about 20 s, because the debugger may not be listening yet. Each
  // attempt has its own socket, and fd_ is set only once a connection stands.
  explicit DapClient(int port) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fd_ < 0) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        fd_ = fd;
        break;
      }
      ::close(fd);
      if (std::chrono::steady_clock::now() > until) throw std::runtime_error("cannot connect to the debugger");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~DapClient() { Close(); }
  // Resetting fd_ to -1 makes a second call do nothing, so a test can hang up early and the
  // destructor can still run.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  void SendRaw(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
      // into an error return instead of a SIGPIPE, which would end the whole test process.
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("the debugger closed the connection");
      sent += static_cast<size_t>(n);
    }
  }
  int Request(const std::string& command, nlohmann::json arguments = nlohmann::json::object()) {
    const int seq = nextSeq_++;
    const std::string body =
        nlohmann::json{{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", arguments}}.dump();
    SendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return seq;
  }
  // The next message; throws after 20 s of silence or when the debugger hangs up.
  nlohmann::json Read() {
    for (;;) {
      const size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const size_t at = buffer_.find("Content-Length: ");
        // 16 is the length of "Content-Length: ". For a header "Content-Length: 42" at the start
        // of the buffer, end is 18 and the two characters from 16 on are the number.
        const size_t length = std::stoul(buffer_.substr(at + 16, end - at - 16));
        if (buffer_.size() >= end + 4 + length) {
          nlohmann::json message = nlohmann::json::parse(buffer_.substr(end + 4, length));
          // One receive can carry several messages, so whatever follows this one stays for the
          // next Read.
          buffer_.erase(0, end + 4 + length);
          return message;
        }
      }
      if (!ReadSome(20000)) throw std::runtime_error("no message from the debugger");
    }
  }
  // Reads until the response to `seq`, keeping events that arrive meanwhile for Event().
  nlohmann::json Response(int seq) {
    for (;;) {
      nlohmann::json m = Read();
      if (m["type"] == "response" && m["request_seq"] == seq) return m;
      if (m["type"] == "event") events_.push_back(m);
    }
  }
  nlohmann::json Call(const std::string& command, nlohmann::json arguments = nlohmann::json::object()) {
    return Response(Request(command, std::move(arguments)));
  }
  nlohmann::json Event(const std::string& name) {
    // Kept events are searched oldest first, so repeated events of one name come out in the order
    // they arrived.
    for (size_t i = 0; i < events_.size(); ++i)
      if (events_[i]["event"] == name) {
        nlohmann::json e = events_[i];
        events_.erase(events_.begin() + static_cast<long>(i));
        return e;
      }
    for (;;) {
      nlohmann::json m = Read();
      if (m["type"] == "event" && m["event"] == name) return m;
      if (m["type"] == "event") events_.push_back(m);
    }
  }
  // True when the debugger closed the connection within the wait.
  bool ClosedWithin(int ms) {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) return false;
      char c;
      const ssize_t n = ::recv(fd_, &c, 1, 0);
      // Bytes that arrive before the hang-up are thrown away one at a time; only the end of the
      // stream or a receive error counts as closed.
      if (n <= 0) return true;
    }
  }

 private:
  // Returns false when nothing arrives in time and throws when the peer has closed, so Read can
  // tell silence from a hang-up.
  bool ReadSome(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) throw std::runtime_error("the debugger closed the connection");
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  int nextSeq_ = 1;
  std::string buffer_;
  std::vector<nlohmann::json> events_;
};

}  // namespace keelson::js::testing
