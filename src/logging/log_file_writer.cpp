/*
 * Collects log lines in one buffer while the batch before them is written from a second, so
 * appending threads hold _queueMutex for little more than a copy. WriteQueued is the one path to
 * the file, shared by the writer thread, Flush, Close and urgent lines. It holds _fileMutex from
 * the swap of the buffers to the end of the write, which keeps batches in order. Where both
 * mutexes are needed, _fileMutex comes first. Buffer pointers and sizes are mirrored in _crashView
 * for a reader that cannot lock.
 */
#include "logging/log_file_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "logging/log_crash_flush.h"

namespace Keelson {

namespace {

constexpr size_t MaxParts = 8;  // the batch and the pieces of a line, in one system call

// A failed write (disk full) drops the rest of what it was given; the next write tries again.
void WriteFully(int fd, iovec* parts, int count) {
  while (count > 0) {
    ssize_t written = ::writev(fd, parts, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // writev may stop part way, so finished parts are skipped and the next one is shortened: with
    // parts of 100 and 50 bytes and 120 written, the second moves on by 20 and keeps 30.
    while (count > 0 && static_cast<size_t>(written) >= parts->iov_len) {
      written -= static_cast<ssize_t>(parts->iov_len);
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + written;
      parts->iov_len -= static_cast<size_t>(written);
    }
  }
}

size_t TotalLength(std::initializer_list<std::string_view> pieces) {
  size_t length = 0;
  for (const auto piece : pieces) length += piece.size();
  return length;
}

}  // namespace

LogFileWriter::LogFileWriter(const std::filesystem::path& path, std::chrono::milliseconds flushInterval)
    : _flushInterval(flushInterval),
      _queued(std::make_unique<char[]>(QueueCapacity)),
      _writing(std::make_unique<char[]>(QueueCapacity)) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw std::runtime_error("cannot open log file \"" + path.string() + "\": " + std::strerror(errno));
  _crashView.fd.store(fd);
  _crashView.queuedData.store(_queued.get());
  _crashView.writingData.store(_writing.get());
  // A constructor that throws gets no destructor call, so a thread that fails to start must give
  // the descriptor back here.
  try {
    _thread = std::thread([this] { Run(); });
  } catch (...) {
    ::close(fd);
    throw;
  }
  pthread_setname_np(_thread.native_handle(), "LogFileWriter");
  RegisterForCrashFlush(*this);
}

LogFileWriter::~LogFileWriter() { Close(); }

void LogFileWriter::Append(std::initializer_list<std::string_view> pieces, bool urgent) {
  const size_t length = TotalLength(pieces);
  if (urgent || length > QueueCapacity) {
    WriteQueued(pieces);
    return;
  }
  bool wake = false;
  {
    std::unique_lock lock(_queueMutex);
    // Checked again after each write, because other threads can refill the queue or close the
    // writer while the lock is released. It has to be released: WriteQueued takes _queueMutex
    // itself.
    while (!_closed && _queuedSize + length > QueueCapacity) {
      lock.unlock();
      WriteQueued();
      lock.lock();
    }
    if (_closed) return;
    char* out = _queued.get() + _queuedSize;
    for (const auto piece : pieces) out = std::copy(piece.begin(), piece.end(), out);
    const size_t before = _queuedSize;
    _queuedSize += length;
    // Stored after the copy with release order, so a reader that acquires the new size also sees
    // the bytes it covers.
    _crashView.queuedSize.store(_queuedSize, std::memory_order_release);
    // The first line of a batch starts the writer's interval; a quarter full cuts it short.
    constexpr size_t EarlyWrite = QueueCapacity / 4;
    // A quarter is 65,536 bytes: growing from 65,500 to 65,600 wakes the thread, and the next line
    // does not.
    wake = before == 0 || (before < EarlyWrite && _queuedSize >= EarlyWrite);
  }
  if (wake) _wake.notify_one();
}

void LogFileWriter::Flush() { WriteQueued(); }

void LogFileWriter::Close() {
  {
    std::lock_guard lock(_queueMutex);
    if (_stopping) return;
    _stopping = true;
  }
  _wake.notify_one();
  if (_thread.joinable()) _thread.join();
  {
    std::lock_guard lock(_queueMutex);
    _closed = true;
  }
  WriteQueued();  // lines appended while the thread ended
  UnregisterFromCrashFlush(*this);
  std::lock_guard file(_fileMutex);
  ::close(_crashView.fd.exchange(-1));
}

void LogFileWriter::Run() {
  std::unique_lock lock(_queueMutex);
  while (!_stopping) {
    // Sleeps without a timeout while the queue is empty; the second wait then lets a batch gather.
    _wake.wait(lock, [&] { return _stopping || _queuedSize > 0; });
    _wake.wait_for(lock, _flushInterval, [&] { return _stopping || _queuedSize >= QueueCapacity / 4; });
    lock.unlock();
    WriteQueued();
    lock.lock();
  }
}

void LogFileWriter::WriteQueued(std::initializer_list<std::string_view> pieces) {
  std::lock_guard file(_fileMutex);
  const int fd = _crashView.fd.load();
  if (fd < 0) return;
  size_t batch = 0;
  {
    std::lock_guard lock(_queueMutex);
    batch = _queuedSize;
    if (batch > 0) {
      std::swap(_queued, _writing);
      _queuedSize = 0;
      _crashView.sequence.fetch_add(1);
      _crashView.writingData.store(_writing.get());
      _crashView.writingSize.store(batch);
      _crashView.writingDone.store(0);
      _crashView.queuedData.store(_queued.get());
      _crashView.queuedSize.store(0);
      _crashView.sequence.fetch_add(1);
    }
  }
  std::array<iovec, MaxParts> parts{};
  int count = 0;
  if (batch > 0) parts[count++] = {_writing.get(), batch};
  for (const auto piece : pieces) {
    // A batch and ten pieces go out as eight parts and then three.
    if (count == static_cast<int>(parts.size())) {
      WriteFully(fd, parts.data(), count);
      count = 0;
    }
    parts[count++] = {const_cast<char*>(piece.data()), piece.size()};
  }
  WriteFully(fd, parts.data(), count);
  if (batch > 0) _crashView.writingDone.store(batch);
}

}  // namespace Keelson
