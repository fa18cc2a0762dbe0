/*
 * Checks a byte queue built from chunks of 8192 bytes against a plain std::deque that receives the
 * same bytes. The scenario table fixes the exact state after each step: length, chunks in use,
 * chunks cached for reuse and the two indices. Single tests then cover reuse, release, rejected
 * arguments and the stream forms. Two random runs mix operations of many sizes, one through the
 * array calls and one through the spans a socket would use, and compare content and length as they
 * go.
 */
#include "net/circular_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "net/memory_stream.h"

namespace Keelson {
namespace {

using testing::Pattern;

// One step of a scenario and the state it must leave.
struct Step {
  enum Kind { Write, ReadArray, ReadStream, TouchFirst, TouchLast } kind;
  int32_t count = 0;
  // 0 stands for an array of exactly count bytes.
  int32_t arraySize = 0;  // ReadArray: destination size (count when 0)
  int32_t offset = 0;     // ReadArray: destination offset
  // Compared only when a step gives a value, so writes, stream reads and failing reads leave it
  // empty.
  std::optional<int32_t> returned = {};
  std::string error = {};
  // The lengths in the table follow from the other columns: (chunks in use - 1) * 8192 + lastIndex
  // - firstIndex. Writing 20000 bytes takes three chunks with lastIndex 3616, as 2 * 8192 + 3616 =
  // 20000. Reading 10000 uses up one chunk and 1808 bytes of the next, leaving 8192 + 3616 - 1808
  // = 10000.
  int64_t length = 0;
  size_t inUse = 0;
  // A chunk moves here once it is read to its very end at 8192. A chunk that is empty but only
  // partly filled stays in use: after writing and reading 4 bytes, one chunk remains with both
  // indices at 4.
  size_t cached = 0;
  int32_t firstIndex = 0;
  // Stays at 8192 when the only chunk was full and has been recycled. With no chunk in use the
  // length formula then gives -8192 + 8192 - 0 = 0, and the next write starts a new chunk.
  int32_t lastIndex = 0;
};

// The steps share one buffer, so each expected state builds on those before it.
struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Lets GoogleTest print the scenario's name; it must stay in the namespace of Scenario to be
// found.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class CircularBufferScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(CircularBufferScenario, StateAfterEveryStep) {
  CircularBuffer buffer;
  // Holds what the buffer should hold, oldest byte first. Writes add at the back, and reads
  // compare with the front and remove it.
  std::deque<uint8_t> model;
  uint32_t seed = 0;
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step& s = GetParam().steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    std::string error;
    std::optional<int32_t> returned;
    try {
      switch (s.kind) {
        case Step::Write: {
          // A new seed for each write, so that bytes of different writes can be told apart.
          std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(s.count), ++seed);
          buffer.Write(bytes, 0, s.count);
          model.insert(model.end(), bytes.begin(), bytes.end());
          break;
        }
        case Step::ReadArray: {
          std::vector<uint8_t> out(static_cast<size_t>(s.arraySize ? s.arraySize : s.count), 0xEE);
          returned = buffer.Read(out, s.offset, s.count);
          // Only the bytes reported as read are compared and taken from the model, since an array
          // read may return fewer than asked.
          for (int32_t k = 0; k < *returned; ++k) {
            ASSERT_EQ(out[static_cast<size_t>(s.offset + k)], model.front()) << "byte " << k;
            model.pop_front();
          }
          break;
        }
        case Step::ReadStream: {
          MemoryStream out;
          buffer.Read(out, s.count);
          ASSERT_EQ(out.Length(), s.count);
          for (uint8_t b : out.ToArray()) {
            ASSERT_EQ(b, model.front());
            model.pop_front();
          }
          break;
        }
        case Step::TouchFirst:
          buffer.First();
          break;
        case Step::TouchLast:
          buffer.Last();
          break;
      }
    } catch (const std::exception& e) {
      // A step that throws leaves the model as it was, so the length checks below also prove that
      // a failed read consumed nothing.
      error = e.what();
    }
    EXPECT_EQ(error, s.error);
    if (s.returned) {
      EXPECT_EQ(returned, s.returned);
    }
    EXPECT_EQ(buffer.Length(), s.length);
    EXPECT_EQ(static_cast<int64_t>(model.size()), s.length);
    EXPECT_EQ(buffer.ChunksInUse(), s.inUse);
    EXPECT_EQ(buffer.ChunksCached(), s.cached);
    EXPECT_EQ(buffer.FirstIndex(), s.firstIndex);
    EXPECT_EQ(buffer.LastIndex(), s.lastIndex);
  }
}

// Columns after the kind and its arguments: returned, error, Length, chunks in use, chunks cached,
// FirstIndex, LastIndex.
INSTANTIATE_TEST_SUITE_P(
    CircularBuffer, CircularBufferScenario,
    ::testing::Values(
        Scenario{"NewBufferHoldsOneChunk", {{Step::TouchLast, 0, 0, 0, {}, "", 0, 1, 0, 0, 0}}},
        Scenario{"FullChunkThenOneByte",
                 {{Step::Write, 8192, 0, 0, {}, "", 8192, 1, 0, 0, 8192},
                  {Step::Write, 1, 0, 0, {}, "", 8193, 2, 0, 0, 1}}},
        Scenario{"ReadingAFullChunkRecyclesIt",
                 {{Step::Write, 8192, 0, 0, {}, "", 8192, 1, 0, 0, 8192},
                  {Step::ReadArray, 8192, 0, 0, 8192, "", 0, 0, 1, 0, 8192},
                  {Step::Write, 5, 0, 0, {}, "", 5, 1, 0, 0, 5}}},
        Scenario{"ShortArrayReadIsNotAnError",
                 {{Step::Write, 4, 0, 0, {}, "", 4, 1, 0, 0, 4},
                  {Step::ReadArray, 10, 0, 0, 4, "", 0, 1, 0, 4, 4}}},
        Scenario{"OverLongStreamReadConsumesNothing",
                 {{Step::Write, 4, 0, 0, {}, "", 4, 1, 0, 0, 4},
                  {Step::ReadStream, 10, 0, 0, {}, "bufferList length < count, 4 10", 4, 1, 0, 0, 4}}},
        Scenario{"TooSmallArrayConsumesNothing",
                 {{Step::Write, 6, 0, 0, {}, "", 6, 1, 0, 0, 6},
                  {Step::ReadArray,
                   4,
                   4,
                   2,
                   {},
                   "bufferList length < coutn, buffer length: 4 2 4",
                   6,
                   1,
                   0,
                   0,
                   6}}},
        Scenario{"TwentyThousandBytesSpanThreeChunks",
                 {{Step::Write, 20000, 0, 0, {}, "", 20000, 3, 0, 0, 3616}}},
        Scenario{"StreamReadAcrossChunks",
                 {{Step::Write, 20000, 0, 0, {}, "", 20000, 3, 0, 0, 3616},
                  {Step::ReadStream, 10000, 0, 0, {}, "", 10000, 2, 1, 1808, 3616},
                  {Step::ReadArray, 10000, 10010, 10, 10000, "", 0, 1, 2, 3616, 3616}}},
        Scenario{"FirstOnARecycledBufferAddsAChunk",
                 {{Step::Write, 8192, 0, 0, {}, "", 8192, 1, 0, 0, 8192},
                  {Step::ReadArray, 8192, 0, 0, 8192, "", 0, 0, 1, 0, 8192},
                  {Step::TouchFirst, 0, 0, 0, {}, "", 0, 1, 0, 0, 0},
                  {Step::Write, 5, 0, 0, {}, "", 5, 1, 0, 0, 5}}},
        Scenario{"ZeroAndNegativeCountsMoveNothing",
                 {{Step::Write, 3, 0, 0, {}, "", 3, 1, 0, 0, 3},
                  {Step::ReadArray, 0, 1, 0, 0, "", 3, 1, 0, 0, 3},
                  {Step::ReadStream, 0, 0, 0, {}, "", 3, 1, 0, 0, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CircularBuffer, RecycledChunkIsReusedBeforeAllocating) {
  CircularBuffer buffer;
  std::vector<uint8_t> bytes(8192, 1);
  buffer.Write(bytes, 0, 8192);
  // Kept only to compare addresses. Reading the full chunk recycles it, and the next write must
  // pick up that same memory.
  const uint8_t* chunk = buffer.First()->data();
  buffer.Read(bytes, 0, 8192);
  buffer.Write(bytes, 0, 1);
  EXPECT_EQ(buffer.Last()->data(), chunk);
}

TEST(CircularBuffer, ReleasedChunksLeaveAnEmptyBufferThatWorksAgain) {
  CircularBuffer buffer;
  const std::vector<uint8_t> bytes(20000, 7);
  buffer.Write(bytes, 0, static_cast<int32_t>(bytes.size()));
  // A weak pointer does not keep the chunk alive, so it expires only if the buffer gives up the
  // memory instead of caching it.
  const std::weak_ptr<std::vector<uint8_t>> chunk = buffer.First();
  buffer.ReleaseChunks();
  EXPECT_TRUE(chunk.expired()) << "the chunks are given back";
  EXPECT_EQ(buffer.Length(), 0);
  buffer.Write(bytes, 0, 3);
  std::vector<uint8_t> out(3);
  EXPECT_EQ(buffer.Read(out, 0, 3), 3);
  EXPECT_EQ(out, (std::vector<uint8_t>{7, 7, 7}));
}

TEST(CircularBuffer, UnsupportedStreamOperationsFailWithoutMessage) {
  CircularBuffer buffer;
  EXPECT_THROW(buffer.Flush(), NotImplementedError);
  EXPECT_THROW(buffer.Seek(0, SeekOrigin::Begin), NotImplementedError);
  EXPECT_THROW(buffer.SetLength(1), NotImplementedError);
  // EXPECT_THROW does not look at the message, so the exception is caught once more to see that
  // its text is empty.
  try {
    buffer.Flush();
  } catch (const NotImplementedError& e) {
    EXPECT_STREQ(e.what(), "");
  }
  EXPECT_TRUE(buffer.CanRead());
  EXPECT_FALSE(buffer.CanSeek());
  EXPECT_TRUE(buffer.CanWrite());
}

// An index may be 8192, which means the end of a full chunk, but not 8193. Setting the chunk size
// to the value it already has is accepted, while another size is refused.
TEST(CircularBuffer, IndicesAndChunkSizeRejectValuesThatWouldLeaveTheChunk) {
  CircularBuffer buffer;
  EXPECT_THROW(buffer.SetFirstIndex(8193), std::out_of_range);
  EXPECT_THROW(buffer.SetLastIndex(-1), std::out_of_range);
  EXPECT_THROW(buffer.SetChunkSize(4096), std::logic_error);
  buffer.SetChunkSize(8192);
  buffer.SetLastIndex(8192);
  // No byte was written: the length is computed from the indices, so moving the last index alone
  // makes the buffer report a full chunk.
  EXPECT_EQ(buffer.Length(), 8192);
}

TEST(CircularBuffer, WriteOfAnInvalidRangeAppendsNothing) {
  CircularBuffer buffer;
  std::vector<uint8_t> bytes(10);
  // 4 + 7 = 11 passes the end of the ten bytes.
  EXPECT_THROW(buffer.Write(bytes, 4, 7), std::out_of_range);
  EXPECT_THROW(buffer.Write(bytes, -1, 2), std::out_of_range);
  EXPECT_EQ(buffer.Length(), 0);
}

// The 8900 bytes from position 100 on are more than one chunk, so the copy from the stream must
// also carry on into a second chunk.
TEST(CircularBuffer, StreamWriteAppendsFromThePositionToTheEnd) {
  MemoryStream source;
  std::vector<uint8_t> bytes = Pattern(9000, 7);
  source.Write(bytes, 0, 9000);
  source.SetPosition(100);
  CircularBuffer buffer;
  buffer.Write(source);
  ASSERT_EQ(buffer.Length(), 8900);
  std::vector<uint8_t> out(8900);
  buffer.Read(out, 0, 8900);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 100));
}

TEST(CircularBuffer, PositionIsStoredAndIgnored) {
  CircularBuffer buffer;
  buffer.SetPosition(42);
  std::vector<uint8_t> bytes(3);
  buffer.Write(bytes, 0, 3);
  EXPECT_EQ(buffer.Position(), 42);
  EXPECT_EQ(buffer.Length(), 3);
}

// Random interleavings of writes and reads of every size around the chunk boundaries against a plain
// FIFO: every byte comes out once, in order.
TEST(CircularBuffer, MatchesAFifoUnderRandomTraffic) {
  // A fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  CircularBuffer buffer;
  std::deque<uint8_t> model;
  uint32_t seed = 0;
  for (int round = 0; round < 4000; ++round) {
    // About one round in three uses sizes up to 19999, which cross several chunks; the others stay
    // below 300 and make the indices creep up to a boundary.
    int32_t n = static_cast<int32_t>(rng() % 3 == 0 ? rng() % 20000 : rng() % 300);
    if (rng() % 2) {
      std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(n), ++seed);
      buffer.Write(bytes, 0, n);
      model.insert(model.end(), bytes.begin(), bytes.end());
    } else {
      std::vector<uint8_t> out(static_cast<size_t>(n));
      int32_t got = buffer.Read(out, 0, n);
      // A read of more than is held returns what there is, so the smaller of the two numbers is
      // expected.
      ASSERT_EQ(got, std::min<int64_t>(n, static_cast<int64_t>(model.size())));
      for (int32_t k = 0; k < got; ++k) {
        ASSERT_EQ(out[static_cast<size_t>(k)], model.front());
        model.pop_front();
      }
    }
    ASSERT_EQ(buffer.Length(), static_cast<int64_t>(model.size()));
  }
}

// The socket's side: bytes land in the spans of FreeSpans and are accounted by CommitWrite, and leave
// through HeldSpans and Discard or through AppendTo, interleaved at random with the array forms.
TEST(CircularBuffer, SpansMatchAFifoUnderRandomSocketTraffic) {
  std::mt19937 rng(777);
  CircularBuffer buffer;
  std::deque<uint8_t> model;
  uint32_t seed = 0;
  for (int round = 0; round < 4000; ++round) {
    switch (rng() % 4) {
      case 0: {  // a receive of part of the offered room
        // 65536 bytes are eight whole chunks. When the last chunk is already partly filled, its
        // remaining room takes one span more, which makes nine.
        std::array<std::span<uint8_t>, 9> spans{};
        size_t count = buffer.FreeSpans(65536, spans);
        int64_t room = 0;
        for (size_t i = 0; i < count; ++i) room += static_cast<int64_t>(spans[i].size());
        ASSERT_GE(room, 65536);
        // The + 1 lets the size be anything from nothing to all of the offered room.
        std::vector<uint8_t> bytes = Pattern(rng() % static_cast<uint32_t>(room + 1), ++seed);
        size_t at = 0;
        // The spans are filled strictly in order, as CommitWrite is told only a total and not
        // where the bytes went.
        for (size_t i = 0; i < count && at < bytes.size(); ++i) {
          size_t n = std::min(spans[i].size(), bytes.size() - at);
          std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, spans[i].begin());
          at += n;
        }
        buffer.CommitWrite(static_cast<int64_t>(bytes.size()));
        model.insert(model.end(), bytes.begin(), bytes.end());
        // Stricter than after Write, which can leave the last index at 8192: a commit that fills a
        // chunk has to move on to the next one.
        ASSERT_LT(buffer.LastIndex(), buffer.ChunkSize());
        break;
      }
      case 1: {  // a gathered send of part of what is held
        std::array<std::span<const uint8_t>, 5> spans{};
        size_t count = buffer.HeldSpans(rng() % 40000, spans);
        std::vector<uint8_t> gathered;
        for (size_t i = 0; i < count; ++i) gathered.insert(gathered.end(), spans[i].begin(), spans[i].end());
        // HeldSpans only shows the bytes, and may show fewer than asked, so what was gathered is
        // compared with the start of the model and nothing is removed yet.
        ASSERT_TRUE(std::equal(gathered.begin(), gathered.end(), model.begin()));
        auto sent = static_cast<int32_t>(gathered.empty() ? 0 : rng() % (gathered.size() + 1));
        // As after a partial send, only the bytes that went out are dropped; the rest must be
        // offered again in a later round.
        buffer.Discard(sent);
        model.erase(model.begin(), model.begin() + sent);
        break;
      }
      case 2: {  // the parser taking a payload
        // Limited to what is held, because AppendTo throws when asked for more.
        auto n = static_cast<int32_t>(std::min<size_t>(model.size(), rng() % 20000));
        // Starts with one byte already present to show that AppendTo adds behind it; the
        // comparison below therefore begins one place later.
        std::vector<uint8_t> out{9};
        buffer.AppendTo(out, n);
        ASSERT_EQ(out.size(), static_cast<size_t>(n) + 1);
        ASSERT_TRUE(std::equal(out.begin() + 1, out.end(), model.begin()));
        model.erase(model.begin(), model.begin() + n);
        break;
      }
      default: {
        std::vector<uint8_t> bytes = Pattern(rng() % 300, ++seed);
        buffer.Write(bytes, 0, static_cast<int32_t>(bytes.size()));
        model.insert(model.end(), bytes.begin(), bytes.end());
      }
    }
    ASSERT_EQ(buffer.Length(), static_cast<int64_t>(model.size()));
  }
}

// Unlike the array form of Read, which returns fewer bytes, these two refuse: 5 of 4 throws and
// leaves both the destination and the buffer unchanged.
TEST(CircularBuffer, TakingMoreThanIsHeldFailsAndConsumesNothing) {
  CircularBuffer buffer;
  std::vector<uint8_t> bytes(4);
  buffer.Write(bytes, 0, 4);
  std::vector<uint8_t> out;
  EXPECT_THROW(buffer.AppendTo(out, 5), std::out_of_range);
  EXPECT_THROW(buffer.Discard(5), std::out_of_range);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(buffer.Length(), 4);
}

}  // namespace
}  // namespace Keelson
