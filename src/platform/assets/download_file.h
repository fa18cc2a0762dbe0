#pragma once
// A download's file, written and hashed on a thread of its own so that the transfer thread only
// receives. Writeback to disk starts as each block is written, so that the flush that makes the
// finished file durable has little left to wait for.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/assets/sha256.h"

namespace keelson::assets {

class DownloadFile {
 public:
  // Opens (or creates) `path` keeping its first `held` bytes, which are hashed before anything that
  // follows. Throws ContentError naming the file when it cannot be opened.
  DownloadFile(std::filesystem::path path, uint64_t held);
  // Writes what is queued, so that a failed transfer keeps every byte it received.
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Queues bytes that follow those before; waits while the writer is a few blocks behind. False once a
  // write has failed: nothing more is taken.
  bool Append(std::string_view bytes);
  // The server sends the whole file again: what the file holds is dropped.
  void StartOver();
  // Waits until every queued byte is written and closes the file; the SHA-256 of its bytes. Throws
  // ContentError naming the file when a write failed.
  std::string Finish();

 private:
  struct Block {
    std::vector<char> bytes;
    bool startOver = false;  // drop the file's bytes before these
  };
  void QueueFilling();
  // A block to fill, once fewer than the most allowed are in use.
  Block FreeBlock();
  void Write();
  bool WriteBlock(const Block& block);
  // Hashes the bytes the file held at the start; the error, or empty.
  std::string HashHeld();

  std::filesystem::path path_;
  int fd_ = -1;
  uint64_t held_;                // bytes in the file, on the writer's side
  std::unique_ptr<Sha256> sha_;  // of the file's bytes, on the writer's side
  Block filling_;                // the transfer thread's block, queued when full

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> queued_;
  std::vector<Block> free_;  // written blocks, kept for reuse
  size_t blocksInUse_ = 0;   // filling, queued or being written
  bool closing_ = false;
  std::string error_;  // the first failure of the writer
  std::thread writer_;
};

}  // namespace keelson::assets
