/*
 * Moves log entries from callers to disk through a queue and a single thread. Enqueue only appends
 * in memory; Run wakes periodically, TakeBatch joins queued entries into buffer_ and WriteBuffer
 * appends that to the file. The mutex guards the queue, counters and current file name, while the
 * buffer belongs to the writer thread, so disk writes happen without the lock. After Stop, the
 * same two steps repeat without pauses to drain the queue.
 */
#include "debugconsole/log_writer.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "platform/engine/engine_log.h"

namespace Bramble::Debuger {

LogWriter::LogWriter(std::filesystem::path file, int entriesPerFile,
                     std::function<std::filesystem::path()> nextFile, size_t queueCap)
    : entriesPerFile_(entriesPerFile),
      queueCap_(queueCap),
      nextFile_(std::move(nextFile)),
      file_(std::move(file)) {
  // Started in the constructor's body, when the other members are already initialised and can be
  // used by Run.
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "LogThread");
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);  // nice is per thread on Linux
    Run();
  });
}

LogWriter::~LogWriter() { Stop(); }

void LogWriter::Enqueue(std::string entry) {
  std::lock_guard lock(lock_);
  // A full queue refuses the new entry and keeps the older ones.
  if (queue_.size() >= queueCap_) {
    ++dropped_;
    return;
  }
  queue_.push_back(std::move(entry));
}

int LogWriter::EntriesInFile() const {
  std::lock_guard lock(lock_);
  return counter_;
}

std::filesystem::path LogWriter::CurrentFile() const {
  std::lock_guard lock(lock_);
  return file_;
}

size_t LogWriter::Queued() const {
  std::lock_guard lock(lock_);
  return queue_.size();
}

void LogWriter::Rotate(std::filesystem::path file) {
  std::lock_guard lock(lock_);
  file_ = std::move(file);
  counter_ = 0;
}

void LogWriter::Stop() {
  {
    std::lock_guard lock(lock_);
    // Makes a repeated call harmless, such as the destructor's after an explicit Stop.
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool LogWriter::TakeBatch(bool draining) {
  std::unique_lock lock(lock_);
  if (draining && counter_ >= entriesPerFile_ && !queue_.empty()) {
    // Unlocked during the callback so that it may call CurrentFile or EntriesInFile, which take
    // this same non-recursive lock. The queue cannot become empty meanwhile, as only this thread
    // removes entries.
    lock.unlock();
    std::filesystem::path next = nextFile_();
    lock.lock();
    file_ = std::move(next);
    counter_ = 0;
  }
  if (dropped_ > 0) {
    buffer_ += std::to_string(dropped_) + " entries dropped\n";
    dropped_ = 0;
  }
  // With 1000 entries per file, 995 counted and 200 queued, the backlog rule picks 200 but room
  // cuts that to 5. A full file leaves no room, so entries wait for Rotate or the drain.
  const size_t room = counter_ < entriesPerFile_ ? static_cast<size_t>(entriesPerFile_ - counter_) : 0;
  size_t count = queue_.size() > kBehind ? queue_.size() : std::min(queue_.size(), kBatch);
  count = std::min(count, room);
  for (size_t i = 0; i < count; ++i) {
    buffer_ += queue_.front();
    buffer_ += '\n';
    queue_.pop_front();
  }
  counter_ += static_cast<int>(count);
  bufferFile_ = file_;
  return !buffer_.empty();
}

bool LogWriter::WriteBuffer() {
  const std::filesystem::path& file = bufferFile_;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  out.flush();
  // Failures to open, write or flush all show up in the stream's state here.
  if (!out) {
    // Kept for the next pass; the queue's cap bounds what waits behind it.
    if (!warned_)
      keelson::engine::EngineLog::Warning("console log file " + file.string() + " cannot be written");
    warned_ = true;
    return false;
  }
  warned_ = false;
  buffer_.clear();
  return true;
}

void LogWriter::Run() {
  for (;;) {
    bool stopping;
    {
      std::unique_lock lock(lock_);
      // Enqueue does not notify, so new entries wait for the timeout; only Stop ends the wait
      // early.
      wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping_; });
      stopping = stopping_;
    }
    if (stopping) break;
    // A buffer left by a failed write is retried as it is, before more entries are taken.
    if (buffer_.empty() ? TakeBatch(false) : true) WriteBuffer();
  }
  // Everything still queued goes out; a file that cannot be written ends it (the warning says so).
  while (TakeBatch(true)) {
    if (!WriteBuffer()) break;
    if (Queued() == 0) break;
  }
}

}  // namespace Bramble::Debuger
