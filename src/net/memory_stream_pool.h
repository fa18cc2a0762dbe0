#pragma once
// Reusable scratch streams for channels: a disposed channel gives its stream back, and the next
// channel takes it instead of allocating another 64 KiB. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/memory_stream.h"

namespace Keelson {

class MemoryStreamPool {
 public:
  static constexpr size_t MaxPooled = 16;

  // An empty stream (length and position 0) with at least `capacity` bytes of backing array.
  std::shared_ptr<MemoryStream> GetStream(int32_t capacity);
  // Kept for reuse unless someone else still holds it or the pool is full.
  void Return(std::shared_ptr<MemoryStream> stream);

  size_t PooledCount() const { return pooled_.size(); }

 private:
  std::vector<std::shared_ptr<MemoryStream>> pooled_;
};

}  // namespace Keelson
