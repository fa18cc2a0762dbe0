/*
 * Covers the helpers that measure, cut, repair and decode text held as UTF-8. Lengths and limits
 * are in UTF-16 units, the way scripts count, although the strings are bytes. Malformed input is
 * not an error in these tests: it turns into U+FFFD, both when UTF-8 is repaired and when bytes
 * with a byte order mark are decoded.
 */
#include "util/text_encoding.h"

#include <gtest/gtest.h>

namespace Keelson::Text {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(TextEncoding, Utf16LengthCountsAsScriptsDo) {
  const struct {
    std::string text;
    size_t units;
  } cases[] = {
      {"", 0}, {"abc", 3}, {"é", 1}, {"航海", 2}, {"😀", 2}, {"a😀b", 4}, {"\xFF", 1}, {"\xE8\x88", 1},
  };
  // A malformed sequence counts as the one U+FFFD that replaces it, so the truncated pair E8 88 is
  // one unit.
  for (const auto& c : cases) EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
}

TEST(TextEncoding, Utf16PrefixKeepsWholeCharacters) {
  EXPECT_EQ(Utf16Prefix("0123456789abcdefXYZ", 16), "0123456789abcdef");
  EXPECT_EQ(Utf16Prefix("航海abc", 3), "航海a");
  // The result is three units long, one over the limit of 2, so callers cannot take the limit as a
  // strict maximum.
  EXPECT_EQ(Utf16Prefix("a😀b", 2), "a😀");  // the pair straddling the limit stays whole
  EXPECT_EQ(Utf16Prefix("ab", 5), "ab");
}

// One U+FFFD per maximal ill-formed subpart, as the Unicode standard recommends.
TEST(TextEncoding, ToValidUtf8ReplacesMalformedSequences) {
  // Some literals are split after a hex escape because a following letter such as b is a hex digit
  // and would be read as part of it.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain 航海 😀", "plain 航海 😀"},
      {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
      {"\xEF\xBF\xBD", R},  // a real U+FFFD stays one
      {"a\xFF"
       "b",
       "a" + R + "b"},
      {"\xC0\xAF", R + R},                  // overlong
      {"\xE0\x80", R + R},                  // E0 needs A0..BF next
      {"\xE8\x88", R},                      // truncated 3-byte sequence
      {"\xF0\x90\x80", R},                  // truncated 4-byte sequence
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xE8\x88x", R + "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToValidUtf8(c.in), c.out) << c.in;
}

TEST(TextEncoding, DecodeTextFollowsTheByteOrderMark) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside the literals. FF FE also begins the UTF-32 LE mark,
  // so the four-byte mark has to be recognised first. In the pair case 3D D8 00 DE reads as D83D
  // DE00, which is U+1F600.
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"no mark", "a\xC3\xA9", "aé"},
      {"UTF-8 mark dropped",
       "\xEF\xBB\xBF"
       "a\xC3\xA9",
       "aé"},
      {"UTF-16 LE",
       "\xFF\xFE"
       "a\0\xE9\0"s,
       "aé"},
      {"UTF-16 BE", "\xFE\xFF\0a\0\xE9"s, "aé"},
      {"UTF-16 LE pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "😀"},
      {"UTF-16 lone surrogate",
       "\xFF\xFE\x3D\xD8"
       "a\0"s,
       R + "a"},
      {"UTF-16 odd byte",
       "\xFF\xFE"
       "a\0b"s,
       "a" + R},
      {"UTF-32 LE",
       "\xFF\xFE\0\0"
       "a\0\0\0\x00\xF6\x01\0"s,
       "a😀"},
      {"UTF-32 BE", "\0\0\xFE\xFF\0\0\0a"s, "a"},
      {"UTF-32 out of range", "\xFF\xFE\0\0\0\0\x11\0"s, R},
      {"no mark, malformed", "a\xFF", "a" + R},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeText(c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace Keelson::Text
