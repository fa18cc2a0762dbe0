#pragma once
// Hex and text views of byte arrays and little-endian integer writes.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Keelson {

struct ByteHelper {
  // Two upper-case hex digits.
  static std::string ToHex(uint8_t b);
  static std::string ToHex(const std::vector<uint8_t>& bytes);
  // Every byte formatted with a numeric format: "X2", "x2", "X", "D3", "G" and the like.
  static std::string ToHex(const std::vector<uint8_t>& bytes, std::string_view format);
  static std::string ToHex(const std::vector<uint8_t>& bytes, int32_t offset, int32_t count);

  // The default text encoding is UTF-8; malformed sequences decode to U+FFFD.
  static std::string ToStr(const std::vector<uint8_t>& bytes);
  static std::string ToStr(const std::vector<uint8_t>& bytes, int32_t index, int32_t count);
  static std::string Utf8ToStr(const std::vector<uint8_t>& bytes);
  static std::string Utf8ToStr(const std::vector<uint8_t>& bytes, int32_t index, int32_t count);

  // Little-endian, one byte at a time, lowest first: a write running off the end stores the bytes that
  // fit and then fails.
  static void WriteTo(std::span<uint8_t> bytes, int32_t offset, uint32_t num);
  static void WriteTo(std::span<uint8_t> bytes, int32_t offset, int32_t num);
  static void WriteTo(std::span<uint8_t> bytes, int32_t offset, uint8_t num);
  static void WriteTo(std::span<uint8_t> bytes, int32_t offset, int16_t num);
  static void WriteTo(std::span<uint8_t> bytes, int32_t offset, uint16_t num);
};

}  // namespace Keelson
