/*
 * Feeds framed bytes to a PacketParser and checks the payloads, errors and state that result. A
 * frame is a four-byte size, high byte first, followed by that many payload bytes. Bytes enter
 * through the shared CircularBuffer and leave either by Parse followed by GetPacket or by
 * ParseInto. The table runs both ways over the same input, while the single tests look at chunk
 * boundaries, untaken payloads and what is consumed on failure.
 */
#include "net/packet_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loopback_peer.h"

namespace Keelson {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Concat;
using testing::Frame;
using testing::Pattern;

// The buffer and stream are declared before the parser because it is built from them. Tests keep
// their own hold on the buffer to write bytes and measure what is left.
struct Fixture {
  std::shared_ptr<CircularBuffer> buffer = std::make_shared<CircularBuffer>();
  std::shared_ptr<MemoryStream> stream = std::make_shared<MemoryStream>(65535);
  PacketParser parser{buffer, stream};

  // Feeds one piece, then takes every payload that has become complete, by Parse and GetPacket or
  // (as the channel does) by ParseInto.
  void Feed(const Bytes& piece, std::vector<Bytes>& payloads, bool into = false) {
    // One piece can complete several packets or none, so the loops run until the parser reports
    // nothing more. If it throws, the payloads gathered up to then stay in the caller's vector.
    buffer->Write(piece, 0, static_cast<int32_t>(piece.size()));
    Bytes payload;
    if (into)
      while (parser.ParseInto(payload)) payloads.push_back(payload);
    else
      while (parser.Parse()) payloads.push_back(parser.GetPacket().ToArray());
  }
};

// An empty error means that nothing may be thrown. finalState is the state after the last piece,
// or after the throw.
struct ParseCase {
  const char* name;
  std::vector<Bytes> pieces;  // written to the receive buffer one after another
  std::vector<Bytes> payloads;
  std::string error;
  ParserState finalState;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class PacketParserCase : public ::testing::TestWithParam<ParseCase> {};

// A fresh Fixture for each way keeps leftovers of one from reaching the other. A throw ends the
// feeding, yet payloads and state are still compared, so packets completed before the error must
// have been delivered.
TEST_P(PacketParserCase, PayloadsAndErrors) {
  for (bool into : {false, true}) {
    Fixture f;
    std::vector<Bytes> payloads;
    std::string error;
    try {
      for (const Bytes& piece : GetParam().pieces) f.Feed(piece, payloads, into);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, GetParam().error) << (into ? "ParseInto" : "Parse");
    EXPECT_EQ(payloads, GetParam().payloads) << (into ? "ParseInto" : "Parse");
    EXPECT_EQ(f.parser.State(), GetParam().finalState) << (into ? "ParseInto" : "Parse");
  }
}

// Long enough to span more than two buffer chunks, and shared so that the input and the expected
// payload are the same bytes.
const Bytes kBig = Pattern(20000, 3);

// The size is read as a signed number: 80 00 00 02 gives -2147483646 and is refused. Accepted
// sizes run from 2, an opcode alone, to 00 0F FF F0, which is 1048560; one more is refused as soon
// as the size field is read, before any payload arrives. In ErrorAfterAGoodPacket the frame behind
// the bad size is never delivered.
INSTANTIATE_TEST_SUITE_P(
    PacketParser, PacketParserCase,
    ::testing::Values(
        ParseCase{"OpcodeAlone", {{0, 0, 0, 2, 0xAB, 0xCD}}, {{0xAB, 0xCD}}, "", ParserState::PacketSize},
        ParseCase{"SizeOne",
                  {{0, 0, 0, 1, 9}},
                  {},
                  "recv packet size error, 可能是外网探测端口: 1",
                  ParserState::PacketSize},
        ParseCase{"SizeZero",
                  {{0, 0, 0, 0}},
                  {},
                  "recv packet size error, 可能是外网探测端口: 0",
                  ParserState::PacketSize},
        ParseCase{"SizeMinusOne",
                  {{0xFF, 0xFF, 0xFF, 0xFF}},
                  {},
                  "recv packet size error, 可能是外网探测端口: -1",
                  ParserState::PacketSize},
        ParseCase{"TopBitSet",
                  {{0x80, 0, 0, 2}},
                  {},
                  "recv packet size error, 可能是外网探测端口: -2147483646",
                  ParserState::PacketSize},
        ParseCase{"OneAboveMaximum",
                  {{0x00, 0x0F, 0xFF, 0xF1}},
                  {},
                  "recv packet size error, 可能是外网探测端口: 1048561",
                  ParserState::PacketSize},
        ParseCase{"MaximumWaitsForItsPayload",
                  {{0x00, 0x0F, 0xFF, 0xF0}, Bytes(1048559, 7)},
                  {},
                  "",
                  ParserState::PacketBody},
        ParseCase{"MaximumArrives",
                  {{0x00, 0x0F, 0xFF, 0xF0}, Bytes(1048560, 7)},
                  {Bytes(1048560, 7)},
                  "",
                  ParserState::PacketSize},
        ParseCase{"ErrorAfterAGoodPacket",
                  {Concat({Frame({1, 2, 3}), {0, 0, 0, 0}, Frame({4, 5})})},
                  {{1, 2, 3}},
                  "recv packet size error, 可能是外网探测端口: 0",
                  ParserState::PacketSize},
        ParseCase{"PayloadAcrossChunks",
                  {Frame(Pattern(8000, 1)), Frame(kBig), Frame({5, 6})},
                  {Pattern(8000, 1), kBig, {5, 6}},
                  "",
                  ParserState::PacketSize},
        ParseCase{"SizeFieldSplitAcrossWrites",
                  {{0, 0}, {0, 3, 1}, {2, 3}},
                  {{1, 2, 3}},
                  "",
                  ParserState::PacketSize}),
    [](const auto& info) { return std::string(info.param.name); });

// The first frame is 4 + 8186 = 8190 bytes, so the second one's size field lies at offsets 8190 to
// 8193 and its body follows from 8194.
TEST(PacketParser, PayloadStraddlingAChunkBoundaryArrivesWhole) {
  Fixture f;
  std::vector<Bytes> payloads;
  // An 8190-byte first packet leaves the second packet's size field and body across the boundary.
  f.Feed(Concat({Frame(Pattern(8186, 1)), Frame(Pattern(300, 2))}), payloads);
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[1], Pattern(300, 2));
}

// The wire is 00 00 00 03 01 02 03. Byte 3 completes the size and moves the state to PacketBody,
// bytes 4 and 5 keep it there, and byte 6 completes the payload and returns it to PacketSize.
TEST(PacketParser, BytesOneAtATimeCompleteOnlyAtTheLastByte) {
  Fixture f;
  Bytes wire = Frame({1, 2, 3});
  for (size_t i = 0; i < wire.size(); ++i) {
    f.buffer->Write(wire, static_cast<int32_t>(i), 1);
    bool complete = f.parser.Parse();
    EXPECT_EQ(complete, i + 1 == wire.size()) << "after byte " << i;
    EXPECT_EQ(f.parser.State(),
              i >= 3 && i + 1 < wire.size() ? ParserState::PacketBody : ParserState::PacketSize);
  }
  EXPECT_EQ(f.parser.GetPacket().ToArray(), (Bytes{1, 2, 3}));
}

// The first Parse uses 6 of the 13 bytes. Until GetPacket takes the payload, a further Parse
// returns true again and leaves the other 7 untouched.
TEST(PacketParser, UntakenPayloadIsReportedAgainWithoutConsuming) {
  Fixture f;
  Bytes wire = Concat({Frame({1, 1}), Frame({2, 2, 2})});
  f.buffer->Write(wire, 0, static_cast<int32_t>(wire.size()));
  ASSERT_TRUE(f.parser.Parse());
  int64_t left = f.buffer->Length();
  ASSERT_TRUE(f.parser.Parse());
  EXPECT_EQ(f.buffer->Length(), left);
  // Checked before the next Parse because this is a reference and not a copy. Position 0 lets a
  // reader start at the opcode.
  MemoryStream& first = f.parser.GetPacket();
  EXPECT_EQ(first.ToArray(), (Bytes{1, 1}));
  EXPECT_EQ(first.Position(), 0);
  ASSERT_TRUE(f.parser.Parse());
  EXPECT_EQ(f.parser.GetPacket().ToArray(), (Bytes{2, 2, 2}));
  EXPECT_FALSE(f.parser.Parse());
}

TEST(PacketParser, ParseIntoTakesAPayloadThatParseLeftUntaken) {
  Fixture f;
  Bytes wire = Concat({Frame({1, 1}), Frame({2, 2, 2})});
  f.buffer->Write(wire, 0, static_cast<int32_t>(wire.size()));
  ASSERT_TRUE(f.parser.Parse());
  // Starts out non-empty to show that ParseInto replaces the contents instead of appending.
  Bytes payload{7};
  ASSERT_TRUE(f.parser.ParseInto(payload));
  EXPECT_EQ(payload, (Bytes{1, 1}));
  ASSERT_TRUE(f.parser.ParseInto(payload));
  EXPECT_EQ(payload, (Bytes{2, 2, 2}));
  EXPECT_FALSE(f.parser.ParseInto(payload));
  EXPECT_FALSE(f.parser.Parse());
}

// The four size bytes are gone before the throw, so only 0xAA remains and the same bad size is not
// read twice.
TEST(PacketParser, RejectedSizeFieldIsConsumed) {
  Fixture f;
  Bytes wire{0, 0, 0, 1, 0xAA};
  f.buffer->Write(wire, 0, 5);
  EXPECT_THROW(f.parser.Parse(), std::runtime_error);
  EXPECT_EQ(f.buffer->Length(), 1);
}

// The missing stream is detected before anything is read: all 6 bytes stay in the buffer. The type
// also differs from the runtime_error of a bad size.
TEST(PacketParser, ReleasedStreamFailsInsteadOfWriting) {
  Fixture f;
  Bytes wire = Frame({1, 2});
  f.buffer->Write(wire, 0, static_cast<int32_t>(wire.size()));
  f.parser.memoryStream.reset();
  EXPECT_THROW(f.parser.Parse(), std::logic_error);
  EXPECT_EQ(f.buffer->Length(), static_cast<int64_t>(wire.size()));
}

}  // namespace
}  // namespace Keelson
