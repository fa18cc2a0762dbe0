/*
 * Turns byte arrays into hex, formatted numbers or UTF-8 text, and stores integers into byte spans
 * in little-endian order. Plain hex goes through Hex, formatted output through ParseFormat once
 * and then AppendFormatted for each byte, text through DecodeUtf8, and integers through
 * WriteLittleEndian. Reads that take an offset and a count pass CheckRange before a pointer is
 * formed. No state is kept between calls.
 */
#include "net/byte_helper.h"

#include <charconv>
#include <stdexcept>

#include "util/text_encoding.h"

namespace Keelson {

namespace {

// The subtraction is done in 64 bits, so a large offset and count cannot wrap past the test as a
// 32-bit sum could. For 10 bytes, offset 8 with count 3 leaves 2 < 3 and throws, while offset 10
// with count 0 passes as an empty range.
void CheckRange(size_t size, int32_t offset, int32_t count, const char* operation) {
  if (offset < 0 || count < 0 || static_cast<int64_t>(size) - offset < count)
    throw std::out_of_range(std::string("ByteHelper.") + operation + ": range offset " +
                            std::to_string(offset) + ", count " + std::to_string(count) +
                            " is outside an array of " + std::to_string(size) + " bytes");
}

struct ByteFormat {
  int base;
  bool upper;
  int digits;
};

ByteFormat ParseFormat(std::string_view format) {
  if (format.empty()) return {10, false, 0};
  char kind = format[0];
  int digits = 0;
  std::string_view rest = format.substr(1);
  bool kindKnown = kind == 'X' || kind == 'x' || kind == 'D' || kind == 'd' || kind == 'G' || kind == 'g';
  // An empty rest passes with digits still 0, since from_chars stops where it began. In "X2a" it
  // stops at the letter, short of the end, and the format is refused.
  bool digitsValid =
      rest.size() <= 2 &&
      std::from_chars(rest.data(), rest.data() + rest.size(), digits).ptr == rest.data() + rest.size();
  // from_chars accepts a minus sign, so "X-5" parses to -5 and needs the digits < 0 test.
  if (!kindKnown || !digitsValid || digits < 0)
    throw std::invalid_argument("ByteHelper.ToHex: unsupported format \"" + std::string(format) +
                                "\" (X, x, D, d or G, with an optional digit count)");
  if (kind == 'X' || kind == 'x') return {16, kind == 'X', digits};
  return {10, false, digits};
}

// Pads on the left with zeros but never cuts: 10 as "X2" gives 0A, 7 as "D3" gives 007, and 255 as
// "D1" stays 255.
void AppendFormatted(std::string& out, uint8_t b, const ByteFormat& f) {
  char digits[8];
  auto end = std::to_chars(digits, digits + sizeof digits, b, f.base).ptr;
  int width = static_cast<int>(end - digits);
  for (int i = width; i < f.digits; ++i) out.push_back('0');
  for (char* c = digits; c != end; ++c) out.push_back(f.upper && *c >= 'a' ? static_cast<char>(*c - 32) : *c);
}

std::string Hex(const uint8_t* p, size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[p[i] >> 4];
    out[2 * i + 1] = kDigits[p[i] & 15];
  }
  return out;
}

std::string DecodeUtf8(const uint8_t* p, size_t n) {
  return Text::ToValidUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
}

template <class T>
void WriteLittleEndian(std::span<uint8_t> bytes, int32_t offset, T num) {
  // The unsigned type keeps the bit pattern of a negative number: an int16_t of -2 becomes 0xFFFE
  // and is stored as FE, FF.
  auto value = static_cast<std::make_unsigned_t<T>>(num);
  for (size_t i = 0; i < sizeof(T); ++i) {
    int64_t at = static_cast<int64_t>(offset) + static_cast<int64_t>(i);
    if (at < 0 || at >= static_cast<int64_t>(bytes.size()))
      throw std::out_of_range("ByteHelper.WriteTo: index " + std::to_string(at) + " is outside an array of " +
                              std::to_string(bytes.size()) + " bytes");
    bytes[static_cast<size_t>(at)] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace

std::string ByteHelper::ToHex(uint8_t b) { return Hex(&b, 1); }

std::string ByteHelper::ToHex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

std::string ByteHelper::ToHex(const std::vector<uint8_t>& bytes, std::string_view format) {
  // Parsed before the loop, so a bad format throws even for an empty array.
  ByteFormat f = ParseFormat(format);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) AppendFormatted(out, b, f);
  return out;
}

std::string ByteHelper::ToHex(const std::vector<uint8_t>& bytes, int32_t offset, int32_t count) {
  CheckRange(bytes.size(), offset, count, "ToHex");
  return Hex(bytes.data() + offset, static_cast<size_t>(count));
}

std::string ByteHelper::ToStr(const std::vector<uint8_t>& bytes) { return Utf8ToStr(bytes); }

std::string ByteHelper::ToStr(const std::vector<uint8_t>& bytes, int32_t index, int32_t count) {
  return Utf8ToStr(bytes, index, count);
}

std::string ByteHelper::Utf8ToStr(const std::vector<uint8_t>& bytes) {
  return DecodeUtf8(bytes.data(), bytes.size());
}

std::string ByteHelper::Utf8ToStr(const std::vector<uint8_t>& bytes, int32_t index, int32_t count) {
  CheckRange(bytes.size(), index, count, "Utf8ToStr");
  return DecodeUtf8(bytes.data() + index, static_cast<size_t>(count));
}

void ByteHelper::WriteTo(std::span<uint8_t> bytes, int32_t offset, uint32_t num) {
  WriteLittleEndian(bytes, offset, num);
}
void ByteHelper::WriteTo(std::span<uint8_t> bytes, int32_t offset, int32_t num) {
  WriteLittleEndian(bytes, offset, num);
}
void ByteHelper::WriteTo(std::span<uint8_t> bytes, int32_t offset, uint8_t num) {
  WriteLittleEndian(bytes, offset, num);
}
void ByteHelper::WriteTo(std::span<uint8_t> bytes, int32_t offset, int16_t num) {
  WriteLittleEndian(bytes, offset, num);
}
void ByteHelper::WriteTo(std::span<uint8_t> bytes, int32_t offset, uint16_t num) {
  WriteLittleEndian(bytes, offset, num);
}

}  // namespace Keelson
