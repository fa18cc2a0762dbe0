#pragma once
// The queue behind a log file: any thread appends finished lines, and a thread of the writer's own
// writes them to the file in the order they were appended.
//
// A line is in the file (handed to the operating system, so it survives the process) at the latest
// one flush interval after it was appended; an urgent line is written, with everything before it,
// before Append returns. A queue past a quarter of its capacity wakes the writer at once, and a full
// one is written by the appending thread itself, so nothing is dropped and memory stays bounded.
// Close, the end of the process and a fatal signal (log_crash_flush.h) write what is left.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace Keelson {

// What a fatal-signal handler may read without a lock: the batch being written and the queue behind
// it. The swap of the two runs between two increments of `sequence`, so a reader that sees the same
// even value before and after its reads has a consistent picture; appends only grow queuedSize.
struct LogFileCrashView {
  std::atomic<int> fd{-1};
  std::atomic<unsigned> sequence{0};
  std::atomic<const char*> writingData{nullptr};
  std::atomic<size_t> writingSize{0};
  std::atomic<size_t> writingDone{0};
  std::atomic<const char*> queuedData{nullptr};
  std::atomic<size_t> queuedSize{0};
};

class LogFileWriter {
 public:
  static constexpr std::chrono::milliseconds DefaultFlushInterval{10};
  static constexpr size_t QueueCapacity = 256 * 1024;

  // Creates or empties the file; throws std::runtime_error naming the path and the reason.
  LogFileWriter(const std::filesystem::path& path, std::chrono::milliseconds flushInterval);
  ~LogFileWriter();
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  // The pieces, joined, are one line; dropped once closed.
  void Append(std::initializer_list<std::string_view> pieces, bool urgent);
  // Writes everything appended so far before returning.
  void Flush();
  // Writes what is left and closes the file; later lines are dropped.
  void Close();

  LogFileCrashView& CrashView() { return _crashView; }

 private:
  void Run();
  // Writes the queue and then `pieces`; takes _fileMutex, then _queueMutex for the swap.
  void WriteQueued(std::initializer_list<std::string_view> pieces = {});

  const std::chrono::milliseconds _flushInterval;
  std::unique_ptr<char[]> _queued;   // lines waiting, under _queueMutex
  std::unique_ptr<char[]> _writing;  // the batch being written, under _fileMutex
  size_t _queuedSize = 0;
  bool _closed = false;
  bool _stopping = false;
  std::mutex _fileMutex;  // taken before _queueMutex
  std::mutex _queueMutex;
  std::condition_variable _wake;
  LogFileCrashView _crashView;
  std::thread _thread;
};

}  // namespace Keelson
