/*
 * Implements a seekable byte stream over a vector that may be larger than the stream's logical
 * length. Reads stop at length_, writes extend it, and both advance position_. The position may
 * lie beyond the length; a write there fills the gap with zeros. Lengths and positions stay within
 * the int32_t maximum.
 */
#include "net/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Keelson {

namespace {

constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max();

void CheckRange(size_t arrayLength, int32_t offset, int32_t count, const char* operation) {
  // Subtracting in 64 bits avoids an overflow of offset + count. Offset 6 with count 5 in a
  // 10-byte array fails because 10 - 6 = 4 is less than 5.
  if (offset < 0 || count < 0 || static_cast<int64_t>(arrayLength) - offset < count)
    throw std::out_of_range(std::string("MemoryStream.") + operation + ": range offset " +
                            std::to_string(offset) + ", count " + std::to_string(count) +
                            " is outside an array of " + std::to_string(arrayLength) + " bytes");
}

}  // namespace

MemoryStream::MemoryStream(int32_t capacity) {
  if (capacity < 0) throw std::out_of_range("MemoryStream: negative capacity " + std::to_string(capacity));
  buffer_.resize(static_cast<size_t>(capacity));
}

void MemoryStream::SetPosition(int64_t value) {
  if (value < 0 || value > kMaxLength)
    throw std::out_of_range("MemoryStream.Position out of range: " + std::to_string(value));
  position_ = value;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_ : length_;
  int64_t target = base + offset;
  if (target < 0) throw std::out_of_range("MemoryStream.Seek: position before the beginning of the stream");
  SetPosition(target);
  return position_;
}

void MemoryStream::EnsureCapacity(int64_t required) {
  if (required <= static_cast<int64_t>(buffer_.size())) return;
  // Doubling keeps appends amortised; a payload-sized SetLength gets exactly what it asks for.
  int64_t grown = std::max<int64_t>({required, 256, static_cast<int64_t>(buffer_.size()) * 2});
  // Growing a full 300-byte array by one byte gives 600. The clamp applies when doubling passes
  // the limit; callers have already checked that required itself fits.
  buffer_.resize(static_cast<size_t>(std::min(grown, kMaxLength)));
}

void MemoryStream::SetLength(int64_t value) {
  if (value < 0 || value > kMaxLength)
    throw std::out_of_range("MemoryStream.SetLength out of range: " + std::to_string(value));
  EnsureCapacity(value);
  // Shrinking leaves old bytes in the array, so a later extension must clear them explicitly.
  if (value > length_) std::fill(buffer_.begin() + length_, buffer_.begin() + value, uint8_t{0});
  length_ = value;
  if (position_ > value) position_ = value;
}

int32_t MemoryStream::Read(std::span<uint8_t> buffer, int32_t offset, int32_t count) {
  CheckRange(buffer.size(), offset, count, "Read");
  // A position past the end makes the difference negative; it becomes 0 and the read returns 0
  // bytes.
  int64_t available = std::max<int64_t>(0, length_ - position_);
  int32_t n = static_cast<int32_t>(std::min<int64_t>(available, count));
  if (n > 0) std::memcpy(buffer.data() + offset, buffer_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

void MemoryStream::Write(std::span<const uint8_t> buffer, int32_t offset, int32_t count) {
  CheckRange(buffer.size(), offset, count, "Write");
  int64_t end = position_ + count;
  if (end > kMaxLength) throw std::length_error("MemoryStream.Write: stream would exceed 2147483647 bytes");
  if (end > length_) {
    EnsureCapacity(end);
    // With length 4 and position 10, writing 2 bytes zeroes offsets 4 to 9 and makes the length
    // 12.
    if (position_ > length_) std::fill(buffer_.begin() + length_, buffer_.begin() + position_, uint8_t{0});
    length_ = end;
  }
  // An empty span may have a null data pointer, which memcpy must not receive even for zero bytes.
  if (count > 0) std::memcpy(buffer_.data() + position_, buffer.data() + offset, static_cast<size_t>(count));
  position_ = end;
}

std::vector<uint8_t> MemoryStream::ToArray() const {
  return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + length_);
}

}  // namespace Keelson
