/*
 * Turns UTF-8, UTF-16 or UTF-32 bytes into valid UTF-8 and measures UTF-8 text in UTF-16 units.
 * DecodeUtf8 reads one sequence and says how many bytes it took; the loops that measure, check and
 * repair step by that length, which is at least 1, so they end on malformed input too. DecodeText
 * picks a decoder by the leading mark, and the wide decoders build their units with ReadUnit and
 * write through AppendUtf8. Nothing is kept between calls.
 */
#include "util/text_encoding.h"

#include <cstdint>

namespace Keelson::Text {

namespace {

constexpr char32_t Replacement = 0xFFFD;

struct Decoded {
  char32_t codePoint;  // Replacement when malformed
  size_t length;       // bytes consumed, at least 1
  bool valid = true;
};

// One UTF-8 sequence at the start of s (well-formed ranges of the Unicode standard, table 3-7).
Decoded DecodeUtf8(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  // Reads s[0] unchecked, so s must not be empty; the callers loop only while bytes remain.
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  size_t need;
  char32_t cp;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {Replacement, 1, false};
  }

  size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= s.size()) return {Replacement, i, false};
    const uint8_t b = byte(i);
    const uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    // Stops before the offending byte, which is then read afresh as a lead: E2 82 41 gives one
    // replacement for two bytes, then 'A'.
    if (b < lo || b > hi) return {Replacement, i, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, i};
}

// Writes the shortest form but checks nothing: callers swap surrogates and values above 0x10FFFF
// for Replacement first.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

enum class Endian { Little, Big };

// Needs at + width within s and width at most 4. The bytes 3D D8 give 0xD83D as Little and 0x3DD8
// as Big.
uint32_t ReadUnit(std::string_view s, size_t at, size_t width, Endian endian) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) {
    const uint32_t b = static_cast<uint8_t>(s[at + i]);
    v |= endian == Endian::Little ? b << (8 * i) : b << (8 * (width - 1 - i));
  }
  return v;
}

std::string DecodeUtf16(std::string_view s, Endian endian) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  for (; i + 2 <= s.size(); i += 2) {
    const uint32_t unit = ReadUnit(s, i, 2, endian);
    // A high surrogate pairs only with a low one right after it; D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600. Otherwise it is replaced alone and the next unit is read on its own.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 4 <= s.size()) {
      const uint32_t next = ReadUnit(s, i + 2, 2, endian);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? Replacement : unit);
  }
  if (i < s.size()) AppendUtf8(out, Replacement);  // a dangling odd byte
  return out;
}

std::string DecodeUtf32(std::string_view s, Endian endian) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  for (; i + 4 <= s.size(); i += 4) {
    const uint32_t cp = ReadUnit(s, i, 4, endian);
    AppendUtf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? Replacement : cp);
  }
  if (i < s.size()) AppendUtf8(out, Replacement);
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  while (!utf8.empty()) {
    const Decoded d = DecodeUtf8(utf8);
    units += d.codePoint >= 0x10000 ? 2 : 1;
    utf8.remove_prefix(d.length);
  }
  return units;
}

// Counts whole characters until the limit is reached, so 'a' plus a two-unit character with units
// = 2 gives 5 bytes. The result points into utf8 and is valid no longer than that buffer.
std::string_view Utf16Prefix(std::string_view utf8, size_t units) {
  size_t bytes = 0, counted = 0;
  while (bytes < utf8.size() && counted < units) {
    const Decoded d = DecodeUtf8(utf8.substr(bytes));
    counted += d.codePoint >= 0x10000 ? 2 : 1;
    bytes += d.length;
  }
  return utf8.substr(0, bytes);
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Decoded d = DecodeUtf8(bytes);
    // Tests the flag, not the code point: a U+FFFD that was properly encoded in the input is
    // valid.
    if (!d.valid) return false;
    bytes.remove_prefix(d.length);
  }
  return true;
}

std::string ToValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Decoded d = DecodeUtf8(bytes);
    if (d.valid)
      out.append(bytes.substr(0, d.length));
    else
      AppendUtf8(out, Replacement);
    bytes.remove_prefix(d.length);
  }
  return out;
}

std::string DecodeText(std::string_view bytes) {
  using namespace std::string_view_literals;
  // UTF-32 LE shares its first two bytes with UTF-16 LE, so it is tested first.
  if (StartsWith(bytes, "\xFF\xFE\0\0"sv)) return DecodeUtf32(bytes.substr(4), Endian::Little);
  // The sv literal carries its length, so its leading zero bytes are compared instead of ending
  // the prefix.
  if (StartsWith(bytes, "\0\0\xFE\xFF"sv)) return DecodeUtf32(bytes.substr(4), Endian::Big);
  if (StartsWith(bytes, "\xEF\xBB\xBF"sv)) return ToValidUtf8(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE"sv)) return DecodeUtf16(bytes.substr(2), Endian::Little);
  if (StartsWith(bytes, "\xFE\xFF"sv)) return DecodeUtf16(bytes.substr(2), Endian::Big);
  return ToValidUtf8(bytes);
}

}  // namespace Keelson::Text
