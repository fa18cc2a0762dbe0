#include "platform/jsrt/debugger/dap_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/engine/engine_log.h"

namespace keelson::js::debugger {

namespace {

using Clock = std::chrono::steady_clock;

// Messages the main thread has not taken yet: past this the I/O thread stops reading (the client
// waits, as TCP makes it).
constexpr size_t kMaxInbox = DapReader::kMaxBody;
constexpr auto kFlushAtEnd = std::chrono::seconds(1);

// ReadReady and Send rely on EAGAIN to learn that the socket has no more data or room; on a
// blocking socket they would hang there.
void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

}  // namespace

DapConnection::DapConnection(const std::string& host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  const std::string where = host + ":" + std::to_string(port);
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
    throw std::runtime_error("the script debugger cannot listen on " + where + ": not an IPv4 address");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0) {
    const std::string reason = std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the script debugger cannot listen on " + where + ": " + reason);
  }
  NonBlocking(listener_);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) {
    const std::string reason = std::strerror(errno);
    ::close(listener_);
    throw std::runtime_error("the script debugger cannot listen on " + where + ": " + reason);
  }
  thread_ = std::thread([this] { Serve(); });
}

DapConnection::~DapConnection() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
  if (fd_ >= 0) ::close(fd_);
  ::close(listener_);
  ::close(wake_);
}

// ---- the main thread's side

std::optional<std::string> DapConnection::Next(int timeoutMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!inbox_.empty()) {
      Arrival arrival = std::move(inbox_.front());
      inbox_.pop_front();
      switch (arrival.kind) {
        case Arrival::Kind::Joined:
          client_ = arrival.client;
          break;
        case Arrival::Kind::Message: {
          const bool wasFull = inboxBytes_ >= kMaxInbox;
          inboxBytes_ -= arrival.message.size();
          if (wasFull && inboxBytes_ < kMaxInbox) Wake();  // the I/O thread reads again
          return std::move(arrival.message);
        }
        case Arrival::Kind::Left:
          client_ = 0;
          disconnected_ = true;
          return std::nullopt;
      }
    }
    if (timeoutMs == 0 || (arrived_.wait_until(lock, until) == std::cv_status::timeout && inbox_.empty()))
      return std::nullopt;
  }
}

bool DapConnection::TakeDisconnected() { return std::exchange(disconnected_, false); }

void DapConnection::Send(std::string_view json) {
  if (client_ == 0) return;
  std::string frame = "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n";
  frame.append(json);
  {
    std::lock_guard lock(mutex_);
    if (sendingTo_ != client_ || !dropWhy_.empty()) return;  // that client has gone, or is going
    // One message larger than the bound still goes to a client that keeps up; one that lets them
    // pile up has fallen behind.
    if (unsentBytes_ > 0 && unsentBytes_ + frame.size() > kMaxUnsent) {
      dropWhy_ = "stopped reading (more than 16 MiB waited to be sent)";
    } else {
      unsentBytes_ += frame.size();
      outbox_.push_back(std::move(frame));
    }
  }
  Wake();
}

void DapConnection::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);  // full: a wake is pending anyway
}

// ---- the I/O thread

void DapConnection::Serve() {
  ::pthread_setname_np(::pthread_self(), "ScriptDebugger");
  for (;;) {
    bool reading = false, writing = false;
    std::string drop;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      drop = std::exchange(dropWhy_, {});
      reading = fd_ >= 0 && inboxBytes_ < kMaxInbox;
      writing = fd_ >= 0 && (!sending_.empty() || !outbox_.empty());  // sending_ is emptied once sent
    }
    if (!drop.empty() && fd_ >= 0) {
      Close(drop);
      continue;
    }
    UpdateDeadline(reading);
    const auto now = Clock::now();
    if (deadline_ && now >= *deadline_) {
      Close("sent no whole message header within 5 s");
      continue;
    }
    int timeout = -1;
    if (deadline_)
      timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now).count());
    pollfd watched[2] = {{wake_, POLLIN, 0}, {fd_ >= 0 ? fd_ : listener_, 0, 0}};
    if (fd_ < 0) {
      watched[1].events = POLLIN;
    } else {
      watched[1].events = static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0));
    }
    if (::poll(watched, 2, timeout) < 0) continue;  // EINTR
    if (watched[0].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);  // resets the counter
    }
    const short events = watched[1].revents;
    if (fd_ < 0) {
      if (events & POLLIN) Accept();
      continue;
    }
    if (events & (POLLIN | POLLHUP | POLLERR)) {
      if (reading) {
        Read();
      } else {
        Close("");  // gone while its messages wait for the main thread
        continue;
      }
    }
    if (fd_ >= 0 && (events & POLLOUT)) Write();
  }
  // What was queued before the end (the answer to the request that quit the game) still goes to a
  // client that reads, for a moment.
  const auto until = Clock::now() + kFlushAtEnd;
  for (auto now = Clock::now(); fd_ >= 0 && now < until; now = Clock::now()) {
    {
      std::lock_guard lock(mutex_);
      if (sending_.empty() && outbox_.empty()) return;
    }
    pollfd writable{fd_, POLLOUT, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    if (::poll(&writable, 1, static_cast<int>(left)) > 0) Write();
  }
}

void DapConnection::Accept() {
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  NonBlocking(client);
  // A response and the event after it go out at once, not after the client's delayed ack.
  const int yes = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  fd_ = client;
  reader_ = DapReader{};
  beforeFirstHeader_ = true;
  deadline_.reset();
  std::lock_guard lock(mutex_);
  sendingTo_ = ++lastClient_;
  inbox_.push_back({Arrival::Kind::Joined, lastClient_, {}});
  arrived_.notify_all();
}

// A header is due within the deadline of the connection (the first one) or of its first byte. The
// clock stops while the main thread has not taken what came: then the client is not at fault.
void DapConnection::UpdateDeadline(bool reading) {
  if (reader_.InBody()) beforeFirstHeader_ = false;
  if (fd_ < 0 || !reading || !(beforeFirstHeader_ || reader_.InHeader())) {
    deadline_.reset();
  } else if (!deadline_) {
    deadline_ = Clock::now() + kHeaderDeadline;
  }
}

void DapConnection::Read() {
  char buffer[64 << 10];
  std::vector<std::string> messages;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Close("");  // the client closed the connection
      return;
    }
    messages.clear();
    const bool good = reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)), messages);
    bool full = false;
    if (!messages.empty()) {
      beforeFirstHeader_ = false;
      deadline_.reset();  // the next header has a deadline of its own
      std::lock_guard lock(mutex_);
      for (std::string& message : messages) {
        inboxBytes_ += message.size();
        inbox_.push_back({Arrival::Kind::Message, lastClient_, std::move(message)});
      }
      full = inboxBytes_ >= kMaxInbox;
      arrived_.notify_all();
    }
    if (!good) {
      Close(reader_.Error());
      return;
    }
    if (full) return;
  }
}

void DapConnection::Write() {
  for (;;) {
    if (sending_.empty()) {
      std::lock_guard lock(mutex_);
      if (outbox_.empty()) return;
      sending_ = std::move(outbox_.front());
      outbox_.pop_front();
      sentOfSending_ = 0;
    }
    const ssize_t n =
        ::send(fd_, sending_.data() + sentOfSending_, sending_.size() - sentOfSending_, MSG_NOSIGNAL);
    if (n > 0) {
      sentOfSending_ += static_cast<size_t>(n);
      if (sentOfSending_ == sending_.size()) sending_.clear();
      std::lock_guard lock(mutex_);
      unsentBytes_ -= static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else if (!(n < 0 && errno == EINTR)) {
      Close("");
      return;
    }
  }
}

void DapConnection::Close(const std::string& why) {
  if (!why.empty()) engine::EngineLog::Warning("script debugger: the client " + why + "; it is disconnected");
  ::close(fd_);
  fd_ = -1;
  reader_ = DapReader{};
  deadline_.reset();
  sending_.clear();
  sentOfSending_ = 0;
  std::lock_guard lock(mutex_);
  outbox_.clear();
  unsentBytes_ = 0;
  sendingTo_ = 0;
  dropWhy_.clear();
  inbox_.push_back({Arrival::Kind::Left, lastClient_, {}});
  arrived_.notify_all();
}

}  // namespace keelson::js::debugger
