/*
 * Serves one debugger client over TCP and cuts its byte stream into messages. Next drives the
 * input side: it accepts a client, reads what has arrived into `pending_` and takes whole messages
 * from the front, while Send writes its frame straight to the socket. A negative `client_` means
 * nobody is connected. Every loss of a client goes through Drop, which resets that state and
 * raises the flag TakeDisconnected hands out, while the listener stays open for the next one. The
 * state has no lock, so calls must not overlap.
 */
#include "platform/jsrt/debugger/dap_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/engine/engine_log.h"

namespace keelson::js::debugger {

namespace {

constexpr size_t kMaxHeader = 4 << 10;
constexpr size_t kMaxBody = 16 << 20;

// ReadReady and Send rely on EAGAIN to learn that the socket has no more data or room; on a
// blocking socket they would hang there.
void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

}  // namespace

DapConnection::DapConnection(const std::string& host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  const std::string where = host + ":" + std::to_string(port);
  // Only a numeric IPv4 address passes, so "localhost" is refused. No socket exists yet, so there
  // is nothing to close.
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
    throw std::runtime_error("the script debugger cannot listen on " + where + ": not an IPv4 address");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0) {
    // The text is taken before close(), which may overwrite errno. The close is done by hand
    // because a constructor that throws never reaches its destructor.
    const std::string reason = std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the script debugger cannot listen on " + where + ": " + reason);
  }
  NonBlocking(listener_);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  // Asking for port 0 lets the system choose one, so the real number is read back from the socket.
  port_ = ntohs(address.sin_port);
}

DapConnection::~DapConnection() {
  if (client_ >= 0) ::close(client_);
  if (listener_ >= 0) ::close(listener_);
}

std::optional<std::string> DapConnection::Next(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // A fixed deadline keeps partial messages and signals from restarting the wait: with 100 ms
  // asked and data after 60, the next poll gets at most 40.
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    // The buffer comes first because one read may have brought several messages, and poll() does
    // not report bytes already taken from the socket.
    if (auto message = TakeMessage()) return message;
    // While a client is connected the listener is not watched, so another one waits in the
    // backlog.
    pollfd watched{client_ >= 0 ? client_ : listener_, POLLIN, 0};
    int wait = -1;
    if (timeoutMs >= 0)
      wait = static_cast<int>(std::max<int64_t>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
    const int ready = ::poll(&watched, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    if (client_ < 0) {
      Accept();
      continue;
    }
    // Returning here lets the caller notice the departure before a new client is accepted.
    if (!ReadReady()) return std::nullopt;
  }
}

void DapConnection::Accept() {
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  // The client may have left between poll() and this call; Next then simply polls again.
  if (client < 0) return;
  NonBlocking(client);
  // A response and the event after it go out at once, not after the client's delayed ack.
  const int yes = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  client_ = client;
  pending_.clear();
}

bool DapConnection::ReadReady() {
  char buffer[64 << 10];
  for (;;) {
    const ssize_t n = ::read(client_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<size_t>(n));
      // Checked after each read, so a client that keeps sending cannot grow the buffer without
      // bound.
      if (pending_.size() > kMaxHeader + kMaxBody) {
        Drop("sent more than one message may hold");
        return false;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0 && errno == EINTR) continue;
    Drop("");  // the client closed the connection
    return false;
  }
}

std::optional<std::string> DapConnection::TakeMessage() {
  if (client_ < 0) return std::nullopt;
  const size_t end = pending_.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (pending_.size() > kMaxHeader) Drop("sent a header of more than 4 KiB");
    return std::nullopt;
  }
  // The end of an overlong header can arrive in the same read as its excess, which the check above
  // does not see.
  if (end > kMaxHeader) {
    Drop("sent a header of more than 4 KiB");
    return std::nullopt;
  }
  size_t length = 0;
  bool found = false;
  // For "Content-Length: 12" and the blank line, `end` is 18, so the body starts at 22 and the
  // message is whole at 34 bytes.
  for (size_t line = 0; line < end;) {
    size_t next = pending_.find("\r\n", line);
    if (next == std::string::npos || next > end) next = end;
    const std::string_view field(pending_.data() + line, next - line);
    constexpr std::string_view kLength = "Content-Length:";
    if (field.starts_with(kLength)) {
      std::string_view value = field.substr(kLength.size());
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      // The number must fill the rest of the line: "12x", "-1", an empty value and one too large
      // for size_t are all refused.
      if (error != std::errc() || at != value.data() + value.size()) {
        Drop("sent a Content-Length that is not a number");
        return std::nullopt;
      }
      found = true;
    }
    line = next + 2;
  }
  if (!found) {
    Drop("sent a message without a Content-Length (not the Debug Adapter Protocol)");
    return std::nullopt;
  }
  // Refusing the size before the body arrives also keeps the sum below from overflowing.
  if (length > kMaxBody) {
    Drop("announced a message of " + std::to_string(length) + " bytes (at most 16 MiB)");
    return std::nullopt;
  }
  // Nothing is consumed until the body is complete; the next call parses the same header again.
  if (pending_.size() < end + 4 + length) return std::nullopt;
  std::string body = pending_.substr(end + 4, length);
  // What follows the body stays, as the start of the next message.
  pending_.erase(0, end + 4 + length);
  return body;
}

// An empty `why` disconnects without a warning, as for an ordinary close.
void DapConnection::Drop(const std::string& why) {
  if (!why.empty()) engine::EngineLog::Warning("script debugger: the client " + why + "; it is disconnected");
  ::close(client_);
  client_ = -1;
  pending_.clear();
  disconnected_ = true;
}

bool DapConnection::TakeDisconnected() { return std::exchange(disconnected_, false); }

void DapConnection::Send(std::string_view json) {
  if (client_ < 0) return;
  std::string frame = "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n";
  frame.append(json);
  size_t sent = 0;
  while (sent < frame.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // could end the process. A call may take only part of the frame, hence `sent`.
    const ssize_t n = ::send(client_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{client_, POLLOUT, 0};
      // The limit applies to each stall, not to the whole frame. Giving up must drop the client,
      // since the rest of a half-sent frame would be missing from its stream.
      if (::poll(&writable, 1, 5000) <= 0) {
        Drop("stopped reading for 5 s");
        return;
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      Drop("");
      return;
    }
  }
}

}  // namespace keelson::js::debugger
