/*
 * Keeps bytes in a queue of equal chunks, with one index marking how far the first is consumed and
 * another how far the last is filled. Copying writes go through Append and copying reads through
 * Consume, which hand a callback one contiguous piece at a time. Drained chunks move to
 * bufferCache_, where AddLast finds them again. Writing in place takes two steps: FreeSpans
 * exposes room, then CommitWrite counts the bytes that arrived; HeldSpans and Discard pair up the
 * same way for sending. The queue can be empty between calls, so First and Last restart it when
 * needed.
 */
#include "net/circular_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Keelson {

CircularBuffer::CircularBuffer() { AddLast(); }

void CircularBuffer::SetChunkSize(int32_t value) {
  if (value != chunkSize_)
    throw std::logic_error("CircularBuffer.ChunkSize cannot change once chunks exist (" +
                           std::to_string(chunkSize_) + " -> " + std::to_string(value) + ")");
}

void CircularBuffer::CheckIndex(int32_t value, const char* name) const {
  if (value < 0 || value > chunkSize_)
    throw std::out_of_range(std::string("CircularBuffer.") + name + " must lie in 0.." +
                            std::to_string(chunkSize_) + ": " + std::to_string(value));
}

void CircularBuffer::SetLastIndex(int32_t value) {
  CheckIndex(value, "LastIndex");
  lastIndex_ = value;
}

void CircularBuffer::SetFirstIndex(int32_t value) {
  CheckIndex(value, "FirstIndex");
  firstIndex_ = value;
}

void CircularBuffer::AddLast() {
  ByteChunk chunk;
  if (!bufferCache_.empty()) {
    // A reused chunk still holds its old bytes; only the indices tell which bytes are valid.
    chunk = std::move(bufferCache_.front());
    bufferCache_.pop_front();
  } else {
    chunk = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(chunkSize_));
  }
  bufferQueue_.push_back(chunk);
  lastBuffer_ = std::move(chunk);
}

void CircularBuffer::RemoveFirst() {
  if (bufferQueue_.empty()) return;
  // lastBuffer_ is left alone, so once the only chunk has gone it points at one in the cache. Last
  // replaces it through RestartIfEmpty before handing it out.
  bufferCache_.push_back(std::move(bufferQueue_.front()));
  bufferQueue_.pop_front();
}

void CircularBuffer::ReleaseChunks() {
  bufferQueue_.clear();
  bufferCache_.clear();
  lastBuffer_.reset();
  firstIndex_ = 0;
  lastIndex_ = 0;
}

void CircularBuffer::RestartIfEmpty() {
  if (!bufferQueue_.empty()) return;
  // The indices still describe the recycled chunk; kept, they would make the fresh one look full.
  AddLast();
  firstIndex_ = 0;
  lastIndex_ = 0;
}

const ByteChunk& CircularBuffer::First() {
  RestartIfEmpty();
  return bufferQueue_.front();
}

const ByteChunk& CircularBuffer::Last() {
  RestartIfEmpty();
  return lastBuffer_;
}

// Chunks between the first and the last count as full. Three chunks with firstIndex_ 100 and
// lastIndex_ 50 give 8192 * 2 + 50 - 100 = 16334; with a single chunk the formula is just the
// distance between the indices.
int64_t CircularBuffer::Length() const {
  if (bufferQueue_.empty()) return 0;
  return static_cast<int64_t>(chunkSize_) * static_cast<int64_t>(bufferQueue_.size() - 1) + lastIndex_ -
         firstIndex_;
}

// Callers compare count with Length first, because this loop does not look at lastIndex_ and would
// run on into unwritten bytes. With firstIndex_ 8000 and count 500, the sink gets 192 bytes, the
// chunk is recycled, and 308 more come from the start of the next one.
template <class Sink>
void CircularBuffer::Consume(int32_t count, Sink&& sink) {
  int32_t copied = 0;
  while (copied < count) {
    int32_t n = count - copied;
    const ByteChunk& first = First();
    int32_t room = chunkSize_ - firstIndex_;
    if (n < room) {
      sink(*first, firstIndex_, n, copied);
      firstIndex_ += n;
      return;
    }
    sink(*first, firstIndex_, room, copied);
    copied += room;
    // A chunk consumed to its end is recycled at once, even when it is also the last one.
    firstIndex_ = 0;
    RemoveFirst();
  }
}

template <class Source>
void CircularBuffer::Append(int64_t count, Source&& source) {
  int64_t copied = 0;
  while (copied < count) {
    // A full chunk gets a successor only when more bytes are due, so Append can leave the last
    // chunk exactly full, which CommitWrite does not.
    if (lastIndex_ == chunkSize_) {
      AddLast();
      lastIndex_ = 0;
    }
    int64_t n = count - copied;
    int32_t room = chunkSize_ - lastIndex_;
    int32_t take = static_cast<int32_t>(std::min<int64_t>(n, room));
    int32_t got = source(*Last(), lastIndex_, take, copied);
    // A source that delivers nothing ends the loop without an error; a short piece just leads to
    // another call for the rest.
    if (got <= 0) return;
    lastIndex_ += got;
    copied += got;
  }
}

void CircularBuffer::Read(Stream& stream, int32_t count) {
  if (Length() < count)
    throw std::out_of_range("bufferList length < count, " + std::to_string(Length()) + " " +
                            std::to_string(count));
  Consume(count, [&stream](const std::vector<uint8_t>& chunk, int32_t offset, int32_t n, int32_t) {
    stream.Write(chunk, offset, n);
  });
}

void CircularBuffer::Write(Stream& stream) {
  // The number of bytes the source delivers is what gets appended: a short source adds no stale bytes.
  Append(stream.Length() - stream.Position(),
         [&stream](std::vector<uint8_t>& chunk, int32_t offset, int32_t n, int64_t) {
           return stream.Read(chunk, offset, n);
         });
}

int32_t CircularBuffer::Read(std::span<uint8_t> buffer, int32_t offset, int32_t count) {
  // Room is tested for the count as asked, before it is cut to what is held, so a target too small
  // for the request throws even if the held bytes would fit.
  if (static_cast<int64_t>(buffer.size()) < static_cast<int64_t>(offset) + count)
    throw std::out_of_range("bufferList length < coutn, buffer length: " + std::to_string(buffer.size()) +
                            " " + std::to_string(offset) + " " + std::to_string(count));
  if (count > Length()) count = static_cast<int32_t>(Length());
  if (count <= 0) return count;
  if (offset < 0) throw std::out_of_range("CircularBuffer.Read: negative offset " + std::to_string(offset));
  Consume(count,
          [&buffer, offset](const std::vector<uint8_t>& chunk, int32_t from, int32_t n, int32_t copied) {
            std::memcpy(buffer.data() + offset + copied, chunk.data() + from, static_cast<size_t>(n));
          });
  return count;
}

void CircularBuffer::Write(std::span<const uint8_t> buffer, int32_t offset, int32_t count) {
  if (offset < 0 || count < 0 || static_cast<int64_t>(buffer.size()) - offset < count)
    throw std::out_of_range("CircularBuffer.Write: range offset " + std::to_string(offset) + ", count " +
                            std::to_string(count) + " is outside an array of " +
                            std::to_string(buffer.size()) + " bytes");
  Append(count, [&buffer, offset](std::vector<uint8_t>& chunk, int32_t to, int32_t n, int64_t copied) {
    std::memcpy(chunk.data() + to, buffer.data() + offset + copied, static_cast<size_t>(n));
    return n;
  });
}

size_t CircularBuffer::FreeSpans(int64_t atLeast, std::span<std::span<uint8_t>> out) {
  size_t filled = 0;
  int64_t room = 0;
  const ByteChunk& last = Last();
  if (lastIndex_ < chunkSize_ && !out.empty()) {
    out[filled++] =
        std::span<uint8_t>(last->data() + lastIndex_, static_cast<size_t>(chunkSize_ - lastIndex_));
    room += chunkSize_ - lastIndex_;
  }
  // AddLast takes spare chunks from the front of the cache, so these are the ones CommitWrite uses.
  for (size_t spare = 0; room < atLeast && filled < out.size(); ++spare) {
    if (spare == bufferCache_.size())
      bufferCache_.push_back(std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(chunkSize_)));
    // The chunk stays in the cache until CommitWrite needs it. With lastIndex_ 8000 and atLeast
    // 10000, the spans hold 192, 8192 and 8192 bytes, as the first two reach only 8384.
    out[filled++] = std::span<uint8_t>(*bufferCache_[spare]);
    room += chunkSize_;
  }
  return filled;
}

void CircularBuffer::CommitWrite(int64_t count) {
  // Called for its effect: an empty queue gets a chunk and zeroed indices before any bytes are
  // counted.
  Last();
  while (count > 0) {
    if (lastIndex_ == chunkSize_) {
      AddLast();
      lastIndex_ = 0;
    }
    // From lastIndex_ 8000, a count of 500 takes 192 here, then 308 in the next chunk.
    auto take = static_cast<int32_t>(std::min<int64_t>(count, chunkSize_ - lastIndex_));
    lastIndex_ += take;
    count -= take;
  }
  if (lastIndex_ == chunkSize_) {
    AddLast();
    lastIndex_ = 0;
  }
}

size_t CircularBuffer::HeldSpans(int64_t atMost, std::span<std::span<const uint8_t>> out) {
  size_t filled = 0;
  for (size_t i = 0; i < bufferQueue_.size() && filled < out.size() && atMost > 0; ++i) {
    int32_t from = i == 0 ? firstIndex_ : 0;
    int32_t to = i + 1 == bufferQueue_.size() ? lastIndex_ : chunkSize_;
    auto n = static_cast<int32_t>(std::min<int64_t>(to - from, atMost));
    // The last chunk can be empty, for instance right after CommitWrite filled the one before it;
    // it yields no span.
    if (n <= 0) continue;
    out[filled++] = std::span<const uint8_t>(bufferQueue_[i]->data() + from, static_cast<size_t>(n));
    atMost -= n;
  }
  return filled;
}

void CircularBuffer::Discard(int32_t count) {
  if (Length() < count)
    throw std::out_of_range("CircularBuffer.Discard: " + std::to_string(count) + " bytes asked, " +
                            std::to_string(Length()) + " held");
  Consume(count, [](const std::vector<uint8_t>&, int32_t, int32_t, int32_t) {});
}

void CircularBuffer::AppendTo(std::vector<uint8_t>& out, int32_t count) {
  if (Length() < count)
    throw std::out_of_range("bufferList length < count, " + std::to_string(Length()) + " " +
                            std::to_string(count));
  // A negative count passes the length test, so it is raised to 0 before the cast to size_t;
  // Consume then does nothing.
  out.reserve(out.size() + static_cast<size_t>(std::max(count, 0)));
  Consume(count, [&out](const std::vector<uint8_t>& chunk, int32_t offset, int32_t n, int32_t) {
    out.insert(out.end(), chunk.begin() + offset, chunk.begin() + offset + n);
  });
}

}  // namespace Keelson
