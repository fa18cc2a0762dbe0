/*
 * Hands out the first pooled stream that is large enough, or a new one.
 */
#include "net/memory_stream_pool.h"

namespace Keelson {

std::shared_ptr<MemoryStream> MemoryStreamPool::GetStream(int32_t capacity) {
  for (auto it = pooled_.begin(); it != pooled_.end(); ++it) {
    if ((*it)->Capacity() < capacity) continue;
    std::shared_ptr<MemoryStream> stream = std::move(*it);
    pooled_.erase(it);
    return stream;
  }
  return std::make_shared<MemoryStream>(capacity);
}

void MemoryStreamPool::Return(std::shared_ptr<MemoryStream> stream) {
  // A count of 1 means the parameter is the sole owner, so callers must move their pointer in.
  if (!stream || stream.use_count() != 1 || pooled_.size() >= MaxPooled) return;
  stream->SetLength(0);
  pooled_.push_back(std::move(stream));
}

}  // namespace Keelson
