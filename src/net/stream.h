#pragma once
// The host's abstract byte stream. CircularBuffer and MemoryStream share it so that the packet parser
// can move bytes between them without knowing which is which.
#include <cstdint>
#include <span>
#include <stdexcept>

namespace Keelson {

// Raised by stream operations a stream does not support; carries no message.
class NotImplementedError : public std::logic_error {
 public:
  NotImplementedError() : std::logic_error("") {}
};

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

class Stream {
 public:
  virtual ~Stream() = default;

  virtual bool CanRead() const = 0;
  virtual bool CanSeek() const = 0;
  virtual bool CanWrite() const = 0;
  virtual int64_t Length() const = 0;
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t value) = 0;
  virtual void Flush() = 0;
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual void SetLength(int64_t value) = 0;
  // Copies up to `count` bytes into buffer[offset..] and returns how many were copied.
  virtual int32_t Read(std::span<uint8_t> buffer, int32_t offset, int32_t count) = 0;
  // Appends buffer[offset .. offset + count - 1].
  virtual void Write(std::span<const uint8_t> buffer, int32_t offset, int32_t count) = 0;
};

}  // namespace Keelson
