/*
 * Serves the shown console messages to one TCP client at a time and takes command lines back. The
 * accept thread owns the session: it starts a reader and a writer thread per client, and it alone
 * joins them and closes the client's descriptor. Either worker ends the session by clearing
 * connected_ and shutting the socket down, which the accept loop notices on its next turn. The
 * reader feeds received bytes to the wire decoder and passes lines to onCommand; the writer
 * compares the store with the sequences already sent and sends the difference.
 */
#include "debugconsole/remote_viewer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "debugconsole/message_store.h"
#include "debugconsole/remote_wire.h"
#include "platform/engine/engine_log.h"

namespace Bramble::Debuger {

namespace {

constexpr int kPollMs = 100;

// Whether fd became ready for `events` within one poll interval; false on timeout, -1 on error.
int WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  const int ready = poll(&p, 1, kPollMs);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  // POLLHUP is not an error here, so a reader can still fetch what arrived before the peer left.
  if (p.revents & (POLLERR | POLLNVAL)) return -1;
  return 1;
}

// Whether the peer has closed its side (the reader meets the end of the stream once it has read
// what came before).
bool PeerClosed(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void NameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

RemoteViewer::RemoteViewer(std::shared_ptr<MessageStore> store, int port, bool allAddresses,
                           Callbacks callbacks)
    : store_(std::move(store)), callbacks_(std::move(callbacks)) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0)
    throw std::runtime_error(std::string("remote console: no socket: ") + std::strerror(errno));
  const int yes = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(allAddresses ? INADDR_ANY : INADDR_LOOPBACK);
  // The range test comes first because the cast above wraps: 65536 would become 0, which asks the
  // system for a free port.
  if (port < 0 || port > 65535 ||
      bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 64) != 0) {
    // The reason is taken before close, which may change errno; the close is needed here since no
    // destructor runs after a throwing constructor.
    const std::string reason = port < 0 || port > 65535 ? "not a port" : std::strerror(errno);
    close(listenFd_);
    throw std::runtime_error("remote console cannot listen on port " + std::to_string(port) + ": " + reason);
  }
  socklen_t length = sizeof address;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { Accept(); });
}

RemoteViewer::~RemoteViewer() {
  stopping_ = true;
  // The accept thread ends the session it serves before it returns.
  if (acceptThread_.joinable()) acceptThread_.join();
  close(listenFd_);
}

// Moves the start index back, never below 0, for the writer to act on in its next pass: from 150,
// two calls with 100 give 50 and then 0.
int RemoteViewer::RequestMore(int count) {
  std::lock_guard lock(startLock_);
  requestedStart_ = std::max(0, requestedStart_ - count);
  return requestedStart_;
}

void RemoteViewer::Accept() {
  NameThread("RemoteAccept");
  while (!stopping_) {
    if (clientFd_ >= 0 && !connected_) EndSession();
    const int ready = WaitFor(listenFd_, POLLIN);
    if (ready < 0) break;
    if (ready == 0) continue;
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // The last client may have just left, its reader not yet at the end of its stream.
    if (clientFd_ >= 0 && (!connected_ || PeerClosed(clientFd_))) EndSession();
    if (clientFd_ >= 0) {
      // One client at a time: the newcomer is closed at once rather than left waiting unanswered.
      close(client);
      keelson::engine::EngineLog::Warning("remote console: another client was turned away; one client at a time");
      continue;
    }
    StartSession(client);
  }
  if (clientFd_ >= 0) EndSession();
}

void RemoteViewer::StartSession(int client) {
  clientFd_ = client;
  firstPass_ = true;
  finished_ = false;
  connected_ = true;
  if (callbacks_.onConnected) callbacks_.onConnected();
  readThread_ = std::thread([this] { Read(); });
  writeThread_ = std::thread([this] { Write(); });
}

void RemoteViewer::EndSession() {
  // The reader ends by itself (the stream ended, or the viewer stops) after taking every line the
  // client sent; the writer then within one poll interval.
  readThread_.join();
  connected_ = false;
  writeThread_.join();
  // Closed only after both joins, so neither thread can touch a descriptor number the system has
  // given to something else.
  close(clientFd_);
  clientFd_ = -1;
  {
    std::lock_guard lock(startLock_);
    requestedStart_ = -1;
  }
  finished_ = true;
}

void RemoteViewer::Read() {
  NameThread("RemoteRead");
  RemoteStringReader reader;
  std::vector<uint8_t> buffer(16 * 1024);
  std::vector<std::string> lines;
  while (!stopping_ && connected_) {
    const int ready = WaitFor(clientFd_, POLLIN);
    if (ready < 0) break;
    if (ready == 0) continue;
    const ssize_t n = recv(clientFd_, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    lines.clear();
    const bool good = reader.Feed(std::span(buffer.data(), static_cast<size_t>(n)), lines);
    // Lines returned by Feed are delivered on this thread even when it reports an error; empty
    // ones are dropped.
    for (auto& line : lines)
      if (!line.empty() && callbacks_.onCommand) callbacks_.onCommand(std::move(line));
    if (!good) {
      keelson::engine::EngineLog::Warning("remote console: the client sent " + reader.Error() +
                                          "; the connection is closed");
      break;
    }
  }
  connected_ = false;
  // Shutdown wakes the other thread's poll while leaving the descriptor valid for EndSession to
  // close.
  shutdown(clientFd_, SHUT_RDWR);
}

bool RemoteViewer::SendAll(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (stopping_ || !connected_) return false;
    const int ready = WaitFor(clientFd_, POLLOUT);
    if (ready < 0) return false;
    if (ready == 0) continue;
    const ssize_t n = send(clientFd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Builds one pass in out, which must come in empty: R starts a fresh view, E adds a message at the
// end, S adds one at the beginning, and an empty string closes the pass even when nothing changed.
bool RemoteViewer::WritePass(std::string& out) {
  const std::vector<MessagePtr> shown = store_->Shown();
  const std::string channel = store_->ChannelFilter();
  const int count = static_cast<int>(shown.size());
  int requested;
  if (firstPass_ || channel != rememberedChannel_) {
    firstPass_ = false;
    rememberedChannel_ = channel;
    AppendRemoteString(out, "R");
    const int start = std::max(0, count - kFirstMessages);
    {
      std::lock_guard lock(startLock_);
      requestedStart_ = start;
    }
    // Marks everything before start as already sent. With sequences 41 to 50 and start 7, this is
    // 47, so 48 to 50 go out as E; a later RequestMore(3) lowers the start to 4, and 47, 46, 45
    // follow as S.
    lastSentSequence_ = start > 0 ? shown[start - 1]->sequence : 0;
    firstSentSequence_ = UINT64_MAX;
  }
  {
    std::lock_guard lock(startLock_);
    requested = requestedStart_;
  }
  auto bySequence = [](const MessagePtr& m, uint64_t s) { return m->sequence < s; };
  // New at the end.
  auto next = std::lower_bound(shown.begin(), shown.end(), lastSentSequence_ + 1, bySequence);
  for (auto it = next; it != shown.end(); ++it) {
    AppendRemoteString(out, "E" + (*it)->formatted);
    if (firstSentSequence_ == UINT64_MAX) firstSentSequence_ = (*it)->sequence;
    lastSentSequence_ = (*it)->sequence;
  }
  // Older at the beginning, newest of them first.
  int sentStart = static_cast<int>(
      std::lower_bound(shown.begin(), shown.end(), firstSentSequence_, bySequence) - shown.begin());
  while (sentStart > requested && sentStart > 0) {
    --sentStart;
    AppendRemoteString(out, "S" + shown[sentStart]->formatted);
    firstSentSequence_ = shown[sentStart]->sequence;
  }
  AppendRemoteString(out, "");
  return SendAll(out);
}

void RemoteViewer::Write() {
  NameThread("RemoteWrite");
  std::string out;
  while (!stopping_ && connected_) {
    out.clear();
    if (!WritePass(out)) break;
    // The wait is cut into ten 10 ms naps so that a stop or disconnect is noticed quickly.
    for (int i = 0; i < 10 && !stopping_ && connected_; ++i) usleep(10 * 1000);
  }
  connected_ = false;
  shutdown(clientFd_, SHUT_RDWR);
}

}  // namespace Bramble::Debuger
