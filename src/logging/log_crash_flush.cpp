#include "logging/log_crash_flush.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "logging/log_file_writer.h"

namespace Keelson {

namespace {

constexpr std::array FatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::array<std::atomic<LogFileWriter*>, MaxCrashFlushedFiles> gWriters{};
std::array<struct sigaction, FatalSignals.size()> gPreviousActions{};

// Only async-signal-safe calls from here to the end of OnFatalSignal.
void WriteFully(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void WriteWhatIsLeft(LogFileCrashView& view) {
  const int fd = view.fd.load();
  if (fd < 0) return;
  const char *writing = nullptr, *queued = nullptr;
  size_t writingFrom = 0, writingTo = 0, queuedSize = 0;
  // The writer may be in the middle of a swap on another thread, or on this one, interrupted: a
  // bounded number of tries, then the last reading is taken as it is.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const unsigned before = view.sequence.load();
    writing = view.writingData.load();
    writingTo = view.writingSize.load();
    writingFrom = view.writingDone.load();
    queued = view.queuedData.load();
    queuedSize = view.queuedSize.load();
    if (before % 2 == 0 && view.sequence.load() == before) break;
  }
  if (writing != nullptr && writingFrom < writingTo)
    WriteFully(fd, writing + writingFrom, writingTo - writingFrom);
  if (queued != nullptr) WriteFully(fd, queued, queuedSize);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  size_t index = 0;
  while (index < FatalSignals.size() && FatalSignals[index] != signal) ++index;
  if (index == FatalSignals.size()) return;
  // Put the previous handler back first: a fault while flushing goes straight to it.
  const struct sigaction previous = gPreviousActions[index];
  ::sigaction(signal, &previous, nullptr);
  // Each file is written once: the previous handler may end in another fatal signal (a sanitizer's
  // report ends in abort), which must not write the same lines again.
  for (auto& slot : gWriters)
    if (LogFileWriter* writer = slot.exchange(nullptr)) WriteWhatIsLeft(writer->CrashView());

  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else {
    // Delivered with the previous action once this handler returns (a fault also comes back by itself).
    ::raise(signal);
  }
}

void FlushAllAtExit() {
  for (auto& slot : gWriters)
    if (LogFileWriter* writer = slot.load()) writer->Flush();
}

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(FlushAllAtExit);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < FatalSignals.size(); ++i)
      ::sigaction(FatalSignals[i], &action, &gPreviousActions[i]);
  });
}

}  // namespace

void RegisterForCrashFlush(LogFileWriter& writer) {
  InstallOnce();
  for (auto& slot : gWriters) {
    LogFileWriter* empty = nullptr;
    if (slot.compare_exchange_strong(empty, &writer)) return;
  }
}

void UnregisterFromCrashFlush(LogFileWriter& writer) {
  for (auto& slot : gWriters) {
    LogFileWriter* mine = &writer;
    if (slot.compare_exchange_strong(mine, nullptr)) return;
  }
}

}  // namespace Keelson
