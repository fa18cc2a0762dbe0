/*
 * Checks the conversion of bytes to hex and decimal text, the little-endian writing of integers
 * into an existing span, the decoding of UTF-8, and the agreement of the clock functions. The
 * writing cases are a table of parameters run by one test body, which starts from a filled array
 * and compares all of it, so stray writes show up as well as wrong ones. The other tests call the
 * helpers directly.
 */
#include "net/byte_helper.h"

#include <gtest/gtest.h>

#include "net/time_helper.h"

namespace Keelson {
namespace {

using Bytes = std::vector<uint8_t>;

// The format applies to each byte on its own and the results are joined. With "X" there is no
// padding, so 0x0A gives "A" and the pair "AFF"; with "D3" 10 becomes "010" and 255 stays "255".
// The two integers are an offset and a count: 1, 2 picks the bytes 2 and 3.
TEST(ByteHelper, ToHexForms) {
  Bytes bytes{0x0A, 0xFF};
  EXPECT_EQ(ByteHelper::ToHex(bytes), "0AFF");
  EXPECT_EQ(ByteHelper::ToHex(bytes, "x2"), "0aff");
  EXPECT_EQ(ByteHelper::ToHex(bytes, "X2"), "0AFF");
  EXPECT_EQ(ByteHelper::ToHex(bytes, "X"), "AFF");
  EXPECT_EQ(ByteHelper::ToHex(bytes, "D3"), "010255");
  EXPECT_EQ(ByteHelper::ToHex(uint8_t{0x05}), "05");
  EXPECT_EQ(ByteHelper::ToHex(Bytes{1, 2, 3, 4}, 1, 2), "0203");
  EXPECT_EQ(ByteHelper::ToHex(Bytes{}), "");
}

TEST(ByteHelper, ToHexRejectsBadRangesAndFormats) {
  Bytes bytes{1, 2, 3};
  // Offset 2 plus count 2 ends at 4, one past the three bytes.
  EXPECT_THROW(ByteHelper::ToHex(bytes, 2, 2), std::out_of_range);
  EXPECT_THROW(ByteHelper::ToHex(bytes, -1, 1), std::out_of_range);
  EXPECT_THROW(ByteHelper::ToHex(bytes, "Q"), std::invalid_argument);
  EXPECT_THROW(ByteHelper::ToHex(bytes, "X123"), std::invalid_argument);
}

struct WriteCase {
  const char* name;
  int32_t offset;
  std::function<void(std::span<uint8_t>, int32_t)> write;
  Bytes expected;  // the 6-byte array afterwards, from 0xEE everywhere
  bool fails;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteCase. It makes failures show the case's name.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ByteHelperWriteTo : public ::testing::TestWithParam<WriteCase> {};

// The array is compared even when the write threw, because a write that fails part way keeps the
// bytes it has stored.
TEST_P(ByteHelperWriteTo, LittleEndianLowestFirst) {
  Bytes bytes(6, 0xEE);
  bool failed = false;
  try {
    GetParam().write(bytes, GetParam().offset);
  } catch (const std::out_of_range&) {
    failed = true;
  }
  EXPECT_EQ(failed, GetParam().fails);
  EXPECT_EQ(bytes, GetParam().expected);
}

// -2 is 0xFFFE and is stored as FE FF; -16777216 is 0xFF000000 and puts its only non-zero byte
// last. A four-byte write at offset 4 stores 1 and 2 in the last two places and then throws, while
// a negative offset throws before anything is stored.
INSTANTIATE_TEST_SUITE_P(
    ByteHelper, ByteHelperWriteTo,
    ::testing::Values(WriteCase{"Uint32One",
                                0,
                                [](auto b, int32_t o) { ByteHelper::WriteTo(b, o, uint32_t{1}); },
                                {1, 0, 0, 0, 0xEE, 0xEE},
                                false},
                      WriteCase{"Int16MinusTwo",
                                2,
                                [](auto b, int32_t o) { ByteHelper::WriteTo(b, o, int16_t{-2}); },
                                {0xEE, 0xEE, 0xFE, 0xFF, 0xEE, 0xEE},
                                false},
                      WriteCase{"Int32Negative",
                                1,
                                [](auto b, int32_t o) { ByteHelper::WriteTo(b, o, int32_t{-16777216}); },
                                {0xEE, 0, 0, 0, 0xFF, 0xEE},
                                false},
                      WriteCase{"Byte",
                                5,
                                [](auto b, int32_t o) { ByteHelper::WriteTo(b, o, uint8_t{7}); },
                                {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 7},
                                false},
                      WriteCase{"Uint16",
                                0,
                                [](auto b, int32_t o) { ByteHelper::WriteTo(b, o, uint16_t{0x1234}); },
                                {0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE},
                                false},
                      WriteCase{"RunsOffTheEndAfterWritingWhatFits",
                                4,
                                [](auto b, int32_t o) { ByteHelper::WriteTo(b, o, uint32_t{0x04030201}); },
                                {0xEE, 0xEE, 0xEE, 0xEE, 1, 2},
                                true},
                      WriteCase{"NegativeOffset",
                                -1,
                                [](auto b, int32_t o) { ByteHelper::WriteTo(b, o, uint16_t{1}); },
                                {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// C3 A9 is one character in two bytes. FF can never occur in UTF-8 and becomes U+FFFD, the bytes
// EF BF BD. The expected literal is split in two because a "b" right after \xBD would be read as
// another hex digit.
TEST(ByteHelper, TextDecodesUtf8AndReplacesMalformedBytes) {
  Bytes hello{'h', 0xC3, 0xA9, '!'};
  EXPECT_EQ(ByteHelper::Utf8ToStr(hello), "h\xC3\xA9!");
  EXPECT_EQ(ByteHelper::ToStr(hello, 1, 2), "\xC3\xA9");
  EXPECT_EQ(ByteHelper::Utf8ToStr(Bytes{'a', 0xFF, 'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_THROW(ByteHelper::ToStr(hello, 3, 2), std::out_of_range);
}

// The seconds are read between two millisecond readings and must lie between them after division
// by 1000. Asking for equality would fail whenever a second ends between the calls.
TEST(TimeHelper, SecondsAndMillisecondsAgree) {
  int64_t before = TimeHelper::ClientNow();
  int64_t seconds = TimeHelper::ClientNowSeconds();
  int64_t after = TimeHelper::Now();
  EXPECT_LE(before / 1000, seconds);
  EXPECT_LE(seconds, after / 1000);
  EXPECT_GT(seconds, 1700000000);  // after November 2023
}

}  // namespace
}  // namespace Keelson
