/*
 * Takes a download's bytes on the caller's thread and writes and hashes them on a second one.
 * Append gathers bytes into blocks; full ones are queued, and the writer takes them in order,
 * writes them, adds them to the hash and hands them back for reuse. The filling block belongs to
 * the caller's side, the file offset and hash to the writer until it is joined, and the queue,
 * free list, block count and error are shared under one mutex. Finish ends the writer and must be
 * the last call.
 */
#include "platform/assets/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

constexpr size_t kBlockBytes = size_t{512} << 10;
// The filling block, the queued ones and the one being written: at most 2 MiB held for one download.
constexpr size_t kMaxBlocks = 4;

}  // namespace

DownloadFile::DownloadFile(std::filesystem::path path, uint64_t held)
    : path_(std::move(path)), held_(held), sha_(std::make_unique<Sha256>()) {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0 || (held == 0 && ::ftruncate(fd_, 0) != 0)) {
    // The destructor doesn't run when a constructor throws, so the descriptor is closed here.
    if (fd_ >= 0) ::close(fd_);
    throw ContentError("cannot write " + path_.string());
  }
  writer_ = std::thread([this] { Write(); });
}

DownloadFile::~DownloadFile() {
  // Finish has already joined the writer, even if it threw.
  if (!writer_.joinable()) return;
  try {
    Finish();
  } catch (const ContentError&) {
    // The transfer has already failed; what could be written was.
  }
}

bool DownloadFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    // No capacity means no block is held; a reused one is empty but keeps its capacity.
    if (filling_.bytes.capacity() == 0) filling_ = FreeBlock();
    size_t take = std::min(kBlockBytes - filling_.bytes.size(), bytes.size());
    filling_.bytes.insert(filling_.bytes.end(), bytes.data(), bytes.data() + take);
    bytes.remove_prefix(take);
    if (filling_.bytes.size() == kBlockBytes) QueueFilling();
  }
  std::lock_guard lock(mutex_);
  return error_.empty();
}

void DownloadFile::StartOver() {
  // The flag acts before a block's bytes, so bytes from before the restart have to go in a block
  // of their own.
  if (!filling_.bytes.empty()) QueueFilling();
  if (filling_.bytes.capacity() == 0) filling_ = FreeBlock();
  filling_.startOver = true;
}

std::string DownloadFile::Finish() {
  // Tests capacity rather than size, so that a restart with no bytes after it still empties the
  // file.
  if (filling_.bytes.capacity() > 0) QueueFilling();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  writer_.join();
  if (::close(fd_) != 0 && error_.empty()) error_ = "cannot write " + path_.string();
  if (!error_.empty()) throw ContentError(error_);
  return sha_->FinishHex();
}

void DownloadFile::QueueFilling() {
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(filling_));
  }
  filling_ = Block{};
  changed_.notify_all();
}

DownloadFile::Block DownloadFile::FreeBlock() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return blocksInUse_ < kMaxBlocks; });
  ++blocksInUse_;
  if (free_.empty()) {
    Block block;
    block.bytes.reserve(kBlockBytes);
    return block;
  }
  Block block = std::move(free_.back());
  free_.pop_back();
  return block;
}

void DownloadFile::Write() {
  std::string error = HashHeld();
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      if (!error.empty() && error_.empty()) error_ = error;
      changed_.wait(lock, [this] { return !queued_.empty() || closing_; });
      // Reached only when closing with nothing queued, so blocks still waiting at Finish are
      // handled first.
      if (queued_.empty()) return;
      block = std::move(queued_.front());
      queued_.pop_front();
    }
    // After a failure blocks are still taken and freed, unwritten; otherwise Append could wait for
    // a free block for ever.
    if (error.empty() && !WriteBlock(block)) error = "cannot write " + path_.string();
    {
      std::lock_guard lock(mutex_);
      if (!error.empty() && error_.empty()) error_ = error;
      block.bytes.clear();
      block.startOver = false;
      free_.push_back(std::move(block));
      --blocksInUse_;
    }
    changed_.notify_all();
  }
}

bool DownloadFile::WriteBlock(const Block& block) {
  if (block.startOver) {
    if (::ftruncate(fd_, 0) != 0) return false;
    held_ = 0;
    sha_ = std::make_unique<Sha256>();
  }
  for (size_t done = 0; done < block.bytes.size();) {
    // A write may take only part: if 200000 of 524288 bytes go out, the next asks for the other
    // 324288 at held_ + 200000.
    ssize_t n =
        ::pwrite(fd_, block.bytes.data() + done, block.bytes.size() - done, static_cast<off_t>(held_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  sha_->Update(std::string_view(block.bytes.data(), block.bytes.size()));
  // Only a start: whether the bytes reached the disk is the admission's flush to find out.
  ::sync_file_range(fd_, static_cast<off_t>(held_), static_cast<off_t>(block.bytes.size()),
                    SYNC_FILE_RANGE_WRITE);
  held_ += block.bytes.size();
  return true;
}

std::string DownloadFile::HashHeld() {
  // What an earlier attempt left is hashed first, then the rest as it streams in.
  std::vector<char> buffer(std::min<uint64_t>(held_, kBlockBytes));
  for (uint64_t done = 0; done < held_;) {
    ssize_t n = ::pread(fd_, buffer.data(), std::min<uint64_t>(buffer.size(), held_ - done),
                        static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // 0 means the file is shorter than `held` promised, which would leave the hash wrong.
    if (n <= 0) return "cannot read " + path_.string();
    sha_->Update(std::string_view(buffer.data(), static_cast<size_t>(n)));
    done += static_cast<uint64_t>(n);
  }
  return "";
}

}  // namespace keelson::assets
