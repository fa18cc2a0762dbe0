#include "stdin_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/engine/main_thread.h"

namespace keelson::host {

void StdinLines::Start() {
  if (reader_.joinable()) return;
  if (::pipe(stopPipe_) != 0) {
    // No way to stop a blocked reader: answer as if the input had ended rather than hang at exit.
    engine::MainThread::Post([receiver = receiver_] { receiver(std::nullopt); });
    return;
  }
  reader_ = std::thread([this] { Read(); });
}

StdinLines::~StdinLines() {
  if (!reader_.joinable()) return;
  const char stop = 0;
  [[maybe_unused]] const auto written = ::write(stopPipe_[1], &stop, 1);
  reader_.join();
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

void StdinLines::Read() {
  // The receiver is copied into every post: the main thread may run them after this object is gone.
  const auto post = [receiver = receiver_](std::optional<std::string> line) {
    engine::MainThread::Post([receiver, line = std::move(line)] { receiver(line); });
  };
  std::string pending;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) return;  // stopped: nobody waits for the rest
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      post(std::move(line));
    }
  }
  if (!pending.empty()) post(std::move(pending));
  post(std::nullopt);
}

}  // namespace keelson::host
