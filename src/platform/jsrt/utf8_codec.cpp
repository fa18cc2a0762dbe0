/*
 * Converts between UTF-16 and UTF-8 in both directions. The two encoders walk the text by code
 * point through the same helpers, one growing a string and the other filling a fixed buffer. The
 * decoder is a state machine fed byte by byte: its fields hold the partial code point, two counts
 * and the range the next byte must lie in, and they carry over from one Decode call to the next.
 * Pack and Unpack turn that state into an integer and back.
 */
#include "platform/jsrt/utf8_codec.h"

namespace keelson::js::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsLead(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrail(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at `i` and how many code units it takes; a lone surrogate reads as U+FFFD.
char32_t CodePointAt(std::u16string_view text, size_t i, size_t& units) {
  const char16_t c = text[i];
  units = 1;
  if (IsLead(c) && i + 1 < text.size() && IsTrail(text[i + 1])) {
    units = 2;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
  }
  return IsLead(c) || IsTrail(c) ? kReplacement : c;
}

size_t Utf8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

template <typename Put>
void PutUtf8(char32_t cp, Put put) {
  if (cp < 0x80) {
    put(uint8_t(cp));
  } else if (cp < 0x800) {
    put(uint8_t(0xC0 | (cp >> 6)));
    put(uint8_t(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    put(uint8_t(0xE0 | (cp >> 12)));
    put(uint8_t(0x80 | ((cp >> 6) & 0x3F)));
    put(uint8_t(0x80 | (cp & 0x3F)));
  } else {
    put(uint8_t(0xF0 | (cp >> 18)));
    put(uint8_t(0x80 | ((cp >> 12) & 0x3F)));
    put(uint8_t(0x80 | ((cp >> 6) & 0x3F)));
    put(uint8_t(0x80 | (cp & 0x3F)));
  }
}

void PutUtf16(char32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out.push_back(char16_t(cp));
    return;
  }
  // Leaves 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600, whose halves 0x3D and 0x200
  // give D83D DE00.
  cp -= 0x10000;
  out.push_back(char16_t(0xD800 + (cp >> 10)));
  out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
}

}  // namespace

std::string EncodeUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, units = 0; i < text.size(); i += units)
    PutUtf8(CodePointAt(text, i, units), [&](uint8_t b) { out.push_back(char(b)); });
  return out;
}

EncodeIntoResult EncodeUtf8Into(std::u16string_view text, std::span<uint8_t> out) {
  EncodeIntoResult result;
  for (size_t units = 0; result.read < text.size(); result.read += units) {
    const char32_t cp = CodePointAt(text, result.read, units);
    // Checked before any byte is written, so a code point is never split; `read` then stays at the
    // one that did not fit.
    if (result.written + Utf8Length(cp) > out.size()) break;
    PutUtf8(cp, [&](uint8_t b) { out[result.written++] = b; });
  }
  return result;
}

// The decoder of the Encoding Standard, byte by byte.
bool Utf8Decoder::Decode(std::span<const uint8_t> bytes, bool flush, bool fatal, std::u16string& out) {
  auto error = [&] {
    if (fatal) {
      Reset();
      return false;
    }
    out.push_back(char16_t(kReplacement));
    return true;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (bytesNeeded_ == 0) {
      if (b <= 0x7F) {
        out.push_back(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        bytesNeeded_ = 1;
        codePoint_ = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // After E0 a byte below A0 would spell a code point under 0x800 in too many bytes; after
        // ED one above 9F would spell a surrogate.
        if (b == 0xE0) lower_ = 0xA0;
        if (b == 0xED) upper_ = 0x9F;
        bytesNeeded_ = 2;
        codePoint_ = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        // Likewise F0 needs 90 or more to reach 0x10000, and F4 at most 8F to stay within
        // 0x10FFFF.
        if (b == 0xF0) lower_ = 0x90;
        if (b == 0xF4) upper_ = 0x8F;
        bytesNeeded_ = 3;
        codePoint_ = b & 0x07;
      } else if (!error()) {
        return false;
      }
      continue;
    }
    if (b < lower_ || b > upper_) {
      // The sequence ends before this byte, which starts afresh.
      Reset();
      // At index 0 this wraps, and the loop's ++i brings it back. The byte is read again as a
      // lead, so E2 41 gives U+FFFD and then "A".
      --i;
      if (!error()) return false;
      continue;
    }
    // Only the first byte after the lead has a narrowed range.
    lower_ = 0x80;
    upper_ = 0xBF;
    codePoint_ = (codePoint_ << 6) | (b & 0x3F);
    if (++bytesSeen_ == bytesNeeded_) {
      PutUtf16(codePoint_, out);
      Reset();
    }
  }
  if (flush && bytesNeeded_ != 0) {
    Reset();
    return error();
  }
  return true;
}

uint32_t Utf8Decoder::Pack() const {
  // The partial code point (under 21 bits), the two counts, and which bound the next byte has.
  const uint32_t bound = lower_ == 0xA0 ? 1 : lower_ == 0x90 ? 2 : upper_ == 0x9F ? 3 : upper_ == 0x8F ? 4 : 0;
  // At most one bound differs from its default, so one number covers both. After E2 82 the result
  // is 0x82 | 1 << 21 | 2 << 23 = 0x1200082.
  return codePoint_ | uint32_t(bytesSeen_) << 21 | uint32_t(bytesNeeded_) << 23 | bound << 25;
}

Utf8Decoder Utf8Decoder::Unpack(uint32_t packed) {
  Utf8Decoder d;
  d.codePoint_ = packed & 0x1FFFFF;
  d.bytesSeen_ = (packed >> 21) & 3;
  d.bytesNeeded_ = (packed >> 23) & 3;
  switch ((packed >> 25) & 7) {
    case 1: d.lower_ = 0xA0; break;
    case 2: d.lower_ = 0x90; break;
    case 3: d.upper_ = 0x9F; break;
    case 4: d.upper_ = 0x8F; break;
    default: break;
  }
  return d;
}

}  // namespace keelson::js::detail
