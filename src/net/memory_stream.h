#pragma once
// A growable in-memory byte stream whose backing array is open to its users: the packet parser writes
// payloads straight into it, and whoever takes a payload reads it from offset 0 to Length().
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/stream.h"

namespace Keelson {

class MemoryStream final : public Stream {
 public:
  explicit MemoryStream(int32_t capacity = 0);

  bool CanRead() const override { return true; }
  bool CanSeek() const override { return true; }
  bool CanWrite() const override { return true; }
  int64_t Length() const override { return length_; }
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t value) override;
  void Flush() override {}
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  // Grows the backing array when needed; bytes between the old and the new length read as 0.
  void SetLength(int64_t value) override;
  int32_t Read(std::span<uint8_t> buffer, int32_t offset, int32_t count) override;
  void Write(std::span<const uint8_t> buffer, int32_t offset, int32_t count) override;

  // The backing array: at least Length() bytes long. Valid until the stream next grows.
  std::span<uint8_t> GetBuffer() { return buffer_; }
  int32_t Capacity() const { return static_cast<int32_t>(buffer_.size()); }
  // The bytes from offset 0 to Length(), copied.
  std::vector<uint8_t> ToArray() const;

 private:
  void EnsureCapacity(int64_t required);

  std::vector<uint8_t> buffer_;
  int64_t length_ = 0;
  int64_t position_ = 0;
};

}  // namespace Keelson
