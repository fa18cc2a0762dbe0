#pragma once
// A FIFO byte store made of fixed-size chunks: writers append at the end of the last chunk, readers
// consume from the front of the first. Consumed chunks go to a cache and are reused before any new one
// is allocated, so a channel's buffers stop allocating once they reach their peak size. Sockets read
// into Last() at LastIndex() and send from First() at FirstIndex(); bytes are copied only when the
// parser moves a packet out. Main thread only.
//
// Chunks are shared so that a socket operation in flight keeps its chunk alive whatever happens to the
// buffer; the buffer releases them only when told to (ReleaseChunks).
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "net/stream.h"

namespace Keelson {

using ByteChunk = std::shared_ptr<std::vector<uint8_t>>;

class CircularBuffer final : public Stream {
 public:
  static constexpr int32_t DefaultChunkSize = 8192;

  CircularBuffer();

  // Every chunk of one buffer has this size; only the current value can be assigned.
  int32_t ChunkSize() const { return chunkSize_; }
  void SetChunkSize(int32_t value);

  // Bytes written into the last chunk, 0..ChunkSize.
  int32_t LastIndex() const { return lastIndex_; }
  void SetLastIndex(int32_t value);
  // Bytes already consumed from the first chunk, 0..ChunkSize.
  int32_t FirstIndex() const { return firstIndex_; }
  void SetFirstIndex(int32_t value);

  // Takes a cached chunk (oldest first) or allocates a zero-filled one; LastIndex is left to the caller.
  void AddLast();
  // Moves the first chunk to the cache; FirstIndex is left to the caller.
  void RemoveFirst();
  // Drops every byte held and every chunk, cached ones included (for an owner that is done with the
  // buffer but may be kept a while: a disposed channel that a script still holds).
  void ReleaseChunks();
  // Both add an empty chunk first when none is in use (both indices then restart at 0).
  const ByteChunk& First();
  const ByteChunk& Last();

  // Moves `count` bytes into `stream`; fails, consuming nothing, when fewer are held.
  void Read(Stream& stream, int32_t count);
  // Appends what `stream` holds from its position to its end.
  void Write(Stream& stream);

  bool CanRead() const override { return true; }
  bool CanSeek() const override { return false; }
  bool CanWrite() const override { return true; }
  int64_t Length() const override;
  // Stored as set; no buffer operation reads or changes it.
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t value) override { position_ = value; }
  void Flush() override { throw NotImplementedError(); }
  int64_t Seek(int64_t, SeekOrigin) override { throw NotImplementedError(); }
  void SetLength(int64_t) override { throw NotImplementedError(); }
  // A short read is not an error: returns the number of bytes copied.
  int32_t Read(std::span<uint8_t> buffer, int32_t offset, int32_t count) override;
  void Write(std::span<const uint8_t> buffer, int32_t offset, int32_t count) override;

  // For a socket reading straight into the buffer: the free rest of the last chunk, then spare
  // chunks (allocated into the cache once, as AddLast would), `atLeast` bytes in all; at most
  // out.size() spans. Valid until the buffer next changes. Returns the number of spans filled.
  size_t FreeSpans(int64_t atLeast, std::span<std::span<uint8_t>> out);
  // Accounts `count` bytes that were written into the spans of FreeSpans, in order. A filled last
  // chunk is followed by a fresh one at once, so the last chunk always has room.
  void CommitWrite(int64_t count);
  // For a socket sending straight from the buffer: the held bytes from the front, at most `atMost`
  // in at most out.size() spans. Returns the number of spans filled.
  size_t HeldSpans(int64_t atMost, std::span<std::span<const uint8_t>> out);
  // Drops `count` held bytes from the front, recycling chunks as Read does; fails beyond Length.
  void Discard(int32_t count);
  // Moves `count` held bytes to the end of `out`; fails, consuming nothing, when fewer are held.
  void AppendTo(std::vector<uint8_t>& out, int32_t count);

  size_t ChunksInUse() const { return bufferQueue_.size(); }
  size_t ChunksCached() const { return bufferCache_.size(); }

 private:
  void CheckIndex(int32_t value, const char* name) const;
  void RestartIfEmpty();
  // The consuming loop shared by both Read forms; `sink(chunk, offset, n)` takes each piece.
  template <class Sink>
  void Consume(int32_t count, Sink&& sink);
  template <class Source>
  void Append(int64_t count, Source&& source);

  int32_t chunkSize_ = DefaultChunkSize;
  std::deque<ByteChunk> bufferQueue_;
  std::deque<ByteChunk> bufferCache_;
  int32_t lastIndex_ = 0;
  int32_t firstIndex_ = 0;
  ByteChunk lastBuffer_;
  int64_t position_ = 0;
};

}  // namespace Keelson
