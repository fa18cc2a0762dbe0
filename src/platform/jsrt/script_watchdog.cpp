#include "platform/jsrt/script_watchdog.h"

#include <js/Interrupt.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/engine/profiler.h"

namespace keelson::js::detail {

namespace {

// One eventfd for the process, never closed: a signal handler may write to it at any moment.
std::atomic<int> gWakeFd{-1};
std::atomic<bool> gSignalled{false};

int WakeFd() {
  static std::once_flag once;
  std::call_once(once, [] { gWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); });
  return gWakeFd;
}

void Wake(int fd) {
  if (fd < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);  // async-signal-safe
}

}  // namespace

ScriptWatchdog::ScriptWatchdog(JSContext* cx) : cx_(cx) {
  WakeFd();
  thread_ = std::thread([this] { Watch(); });
}

ScriptWatchdog::~ScriptWatchdog() {
  stop_ = true;
  Wake(gWakeFd);
  thread_.join();
}

void ScriptWatchdog::LetGo() {
  if (--held_ == 0 && RunningEntry() != 0) entry_.store(++lastEntry_, std::memory_order_relaxed);
}

void ScriptWatchdog::Signal() {
  gSignalled = true;
  Wake(gWakeFd.load());
}

void ScriptWatchdog::Watch() {
  engine::Profiler::NameThisThread("script watchdog");
  using Clock = std::chrono::steady_clock;
  const int fd = gWakeFd;
  uint64_t seen = 0;  // the entry running at the last sample
  Clock::time_point seenSince;
  while (!stop_) {
    const auto limit = Limit();
    const auto period = limit.count() > 0 ? std::clamp(limit / 10, std::chrono::milliseconds(5),
                                                       std::chrono::milliseconds(250))
                                          : std::chrono::milliseconds(250);
    pollfd wake{fd, POLLIN, 0};  // without an eventfd (fd -1) poll only waits
    if (::poll(&wake, 1, static_cast<int>(period.count())) > 0 && (wake.revents & POLLIN)) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
    }
    if (stop_) break;
    const uint64_t entry = RunningEntry();
    if (gSignalled.exchange(false) && entry) {
      signalled_ = entry;
      JS_RequestInterruptCallback(cx_);
    }
    if (!entry || Held() || limit.count() == 0) {
      seen = 0;
      continue;
    }
    const auto now = Clock::now();
    if (entry != seen) {
      seen = entry;
      seenSince = now;
      continue;
    }
    // Asked again at every sample while the entry runs on: a native frame between may have turned
    // the stop into an error the script caught.
    if (now - seenSince >= limit) {
      overdue_ = entry;
      JS_RequestInterruptCallback(cx_);
    }
  }
}

}  // namespace keelson::js::detail
