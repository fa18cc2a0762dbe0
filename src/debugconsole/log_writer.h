#pragma once
// The console's file writer: entries are queued under a short lock on any thread and written by one
// background thread, "LogThread", at the lowest priority, every 100 ms. When it keeps up it writes at
// most 10 entries a pass; once more than 100 wait it writes all of them at once, so a burst never
// piles up. The queue holds at most kQueueCap entries; what does not fit is counted and written as
// one line "N entries dropped". A file takes at most `entriesPerFile` entries; the owner rotates it
// (Rotate) once EntriesInFile reaches that; a batch goes to the file it was counted for, even when the
// rotation comes before it is written. Stop writes everything still queued, rotating files itself
// as needed, then joins the thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Bramble::Debuger {

class LogWriter {
 public:
  static constexpr size_t kBatch = 10;
  static constexpr size_t kBehind = 100;
  static constexpr size_t kQueueCap = 200000;

  // `nextFile` names a new file; it is called by Stop on the writer thread when a file is full.
  LogWriter(std::filesystem::path file, int entriesPerFile, std::function<std::filesystem::path()> nextFile,
            size_t queueCap = kQueueCap);
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Any thread.
  void Enqueue(std::string entry);
  int EntriesInFile() const;
  std::filesystem::path CurrentFile() const;
  size_t Queued() const;
  // Main thread: go on in a new file (the same name continues that file).
  void Rotate(std::filesystem::path file);
  void Stop();

 private:
  void Run();
  // Takes a batch into buffer_ under the lock; false when there is nothing to write.
  bool TakeBatch(bool draining);
  bool WriteBuffer();

  const int entriesPerFile_;
  const size_t queueCap_;
  const std::function<std::filesystem::path()> nextFile_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  uint64_t dropped_ = 0;
  int counter_ = 0;
  bool stopping_ = false;
  std::filesystem::path file_;
  std::string buffer_;                // writer thread only
  std::filesystem::path bufferFile_;  // the file buffer_ was counted for; writer thread only
  bool warned_ = false;               // writer thread only
  std::thread thread_;
};

}  // namespace Bramble::Debuger
