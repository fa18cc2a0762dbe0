// libFuzzer target for the receive path's byte handling: arbitrary byte streams in arbitrary chunks go
// through CircularBuffer and PacketParser, and a plain model checks every result.
//
// Part one drives a CircularBuffer with random writes and reads of every form against a FIFO model,
// the socket's span forms included. Part two cuts the rest of the input into random pieces, feeds
// them to a parser (as arrays or, as the channel does, through the free spans and ParseInto) and
// compares what it delivers with a straightforward parse of the whole stream: same payloads, same
// framing error at the same point, nothing after it. Any difference, or a state outside the
// buffer's rules, aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "net/circular_buffer.h"
#include "net/memory_stream.h"
#include "net/packet_parser.h"

using namespace Keelson;

namespace {

// A failed check aborts instead of throwing, so the catch clauses around the buffer and parser
// calls cannot swallow it, and libFuzzer keeps the input that led there.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "framing fuzzer: %s\n", what);
  std::abort();
}

// Runs after every step of BufferOperations, so each step can rely on Length being the model's
// size when it starts. Both indices may equal ChunkSize, which stands for a position just past a
// full chunk.
void CheckState(const CircularBuffer& buffer, const std::deque<uint8_t>& model) {
  Require(buffer.Length() == static_cast<int64_t>(model.size()), "Length differs from the bytes held");
  Require(buffer.FirstIndex() >= 0 && buffer.FirstIndex() <= buffer.ChunkSize(), "FirstIndex out of range");
  Require(buffer.LastIndex() >= 0 && buffer.LastIndex() <= buffer.ChunkSize(), "LastIndex out of range");
  Require(buffer.ChunkSize() == CircularBuffer::DefaultChunkSize, "ChunkSize changed");
  if (buffer.ChunksInUse() > 0) {
    // For chunks of 100 bytes, 3 in use, FirstIndex 10 and LastIndex 5, this gives 200 + 5 - 10 =
    // 195 bytes held. With no chunk in use the formula does not apply, hence the test above.
    int64_t formula =
        static_cast<int64_t>(buffer.ChunkSize()) * static_cast<int64_t>(buffer.ChunksInUse() - 1) +
        buffer.LastIndex() - buffer.FirstIndex();
    Require(formula == buffer.Length(), "Length breaks its formula");
  }
}

// Compares the bytes with the model's front and removes them there. The model must hold at least n
// bytes, as front() on an empty deque is undefined; callers check the count against the length
// before the read first.
void TakeFront(std::deque<uint8_t>& model, const uint8_t* got, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    Require(got[i] == model.front(), "bytes came out changed or out of order");
    model.pop_front();
  }
}

// As a socket receive does: the bytes land in the free spans, then are committed. False when the
// spans offer less than a receive needs.
bool WriteThroughSpans(CircularBuffer& buffer, const std::vector<uint8_t>& bytes) {
  std::array<std::span<uint8_t>, 9> spans{};
  size_t n = buffer.FreeSpans(65536, spans);
  size_t room = 0, at = 0;
  for (size_t k = 0; k < n; ++k) room += spans[k].size();
  // Tested before anything is copied, and against a full 64 KiB however few bytes there are,
  // because a receive does not know beforehand how much will arrive.
  if (room < 65536) return false;
  for (size_t k = 0; k < n && at < bytes.size(); ++k) {
    size_t take = std::min(spans[k].size(), bytes.size() - at);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), take, spans[k].begin());
    at += take;
  }
  // Only what was copied is committed; the rest of the offered room stays free. The callers pass
  // at most 65536 bytes, so past the room test everything fits.
  buffer.CommitWrite(static_cast<int64_t>(std::min(bytes.size(), room)));
  return bytes.size() <= room;
}

void BufferOperations(FuzzedDataProvider& in) {
  CircularBuffer buffer;
  std::deque<uint8_t> model;
  int steps = in.ConsumeIntegralInRange(0, 64);
  // Stops when the input is used up: the provider then returns the lowest value of each range, and
  // the remaining steps would only repeat case 0 with a count of -2.
  for (int i = 0; i < steps && in.remaining_bytes() > 0; ++i) {
    // Negative counts are meant for the reading forms, which must take nothing for them; the
    // writing cases turn them into 0.
    int32_t count = in.ConsumeIntegralInRange<int32_t>(-2, 20000);
    int64_t before = buffer.Length();
    switch (in.ConsumeIntegralInRange(0, 8)) {
      case 0: {
        // ConsumeBytes returns fewer bytes than asked when the input runs short, so the write and
        // the model go by bytes.size(), not by count.
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(count < 0 ? 0 : static_cast<size_t>(count));
        buffer.Write(bytes, 0, static_cast<int32_t>(bytes.size()));
        model.insert(model.end(), bytes.begin(), bytes.end());
        break;
      }
      case 1: {
        int32_t size = in.ConsumeIntegralInRange<int32_t>(0, 20000);
        int32_t offset = in.ConsumeIntegralInRange<int32_t>(0, 64);
        std::vector<uint8_t> out(static_cast<size_t>(size));
        // Judged by the count asked for, not by what the buffer holds. With size 100 and offset
        // 60, a count of 40 fits and 50 must throw, even if the buffer is empty.
        bool fits = static_cast<int64_t>(size) >= static_cast<int64_t>(offset) + count;
        try {
          int32_t got = buffer.Read(out, offset, count);
          Require(fits, "an array read past its end did not fail");
          // An array read may come up short: 50 asked with 30 held returns 30. A negative count
          // comes back unchanged, so the test for got > 0 below keeps it from becoming a huge
          // size_t.
          int32_t expected = count > before ? static_cast<int32_t>(before) : count;
          Require(got == expected, "array read returned the wrong count");
          if (got > 0) TakeFront(model, out.data() + offset, static_cast<size_t>(got));
        } catch (const std::out_of_range&) {
          Require(!fits, "an array read that fits failed");
          Require(buffer.Length() == before, "a failed array read consumed bytes");
        }
        break;
      }
      case 2: {
        MemoryStream out;
        try {
          buffer.Read(out, count);
          // Unlike the array form, this one is all or nothing: 50 asked with 30 held must throw
          // and leave the 30 in place.
          Require(count <= before, "an over-long stream read did not fail");
          std::vector<uint8_t> got = out.ToArray();
          Require(static_cast<int32_t>(got.size()) == (count > 0 ? count : 0),
                  "stream read moved the wrong count");
          TakeFront(model, got.data(), got.size());
        } catch (const std::out_of_range&) {
          Require(count > before && buffer.Length() == before,
                  "a stream read failed wrongly or consumed bytes");
        }
        break;
      }
      case 3: {
        MemoryStream source;
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(count < 0 ? 0 : static_cast<size_t>(count));
        source.Write(bytes, 0, static_cast<int32_t>(bytes.size()));
        // Write(source) must take the bytes from the stream's position to its end: of 10 bytes
        // with skip 4, the last 6 are appended.
        size_t skip = in.ConsumeIntegralInRange<size_t>(0, bytes.size());
        source.SetPosition(static_cast<int64_t>(skip));
        buffer.Write(source);
        model.insert(model.end(), bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
        break;
      }
      case 4:
        // The model is left alone here and for Last, so CheckState fails if either call changes
        // the length or breaks the index rules.
        buffer.First();
        break;
      case 5:
        buffer.Last();
        break;
      case 6: {
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(count < 0 ? 0 : static_cast<size_t>(count));
        Require(WriteThroughSpans(buffer, bytes), "the free spans did not offer 64 KiB");
        model.insert(model.end(), bytes.begin(), bytes.end());
        // Stricter than CheckState, which lets LastIndex equal ChunkSize: after a commit the last
        // chunk must still have room.
        Require(buffer.LastIndex() < buffer.ChunkSize(), "a committed write left the last chunk full");
        break;
      }
      case 7: {
        std::array<std::span<const uint8_t>, 4> spans{};
        // Looks at the front bytes without taking them. Four spans may not cover the whole count,
        // so fewer bytes than asked is accepted, but never more.
        size_t n = buffer.HeldSpans(count, spans);
        size_t held = 0;
        for (size_t k = 0; k < n; ++k) {
          Require(
              std::equal(spans[k].begin(), spans[k].end(), model.begin() + static_cast<std::ptrdiff_t>(held)),
              "held spans differ from the bytes held");
          held += spans[k].size();
        }
        Require(static_cast<int64_t>(held) <= std::max(count, 0), "held spans offer more than asked");
        // Discards any part of what was seen, from nothing to all of it, so the next step can
        // start in the middle of a chunk.
        int32_t drop = in.ConsumeIntegralInRange<int32_t>(0, static_cast<int32_t>(held));
        buffer.Discard(drop);
        model.erase(model.begin(), model.begin() + drop);
        break;
      }
      case 8: {
        std::vector<uint8_t> out;
        try {
          buffer.AppendTo(out, count);
          Require(count <= before, "an over-long append did not fail");
          Require(out.size() == static_cast<size_t>(std::max(count, 0)), "append moved the wrong count");
          TakeFront(model, out.data(), out.size());
        } catch (const std::out_of_range&) {
          Require(count > before && buffer.Length() == before, "an append failed wrongly or consumed bytes");
        }
        break;
      }
    }
    CheckState(buffer, model);
  }
}

// What either parse delivers. Payloads that came before a framing error stay in the list, and an
// empty error means the stream broke no rule.
struct Outcome {
  std::vector<std::vector<uint8_t>> payloads;
  std::string error;
};

// The whole stream at once, the simplest way.
Outcome ReferenceParse(const std::vector<uint8_t>& stream) {
  Outcome out;
  size_t at = 0;
  while (stream.size() - at >= 4) {
    const uint8_t* p = stream.data() + at;
    // The size field is big-endian and does not count its own 4 bytes: 00 00 01 02 means a body of
    // 258. A set top bit gives a negative size, which the lower bound refuses.
    int32_t size =
        static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                             static_cast<uint32_t>(p[2]) << 8 | p[3]);
    if (size < 2 || size > 1048560) {
      // Compared as a whole with the text of the parser's exception, so wording and number must
      // stay identical to the parser's message.
      out.error = "recv packet size error, 可能是外网探测端口: " + std::to_string(size);
      return out;
    }
    // An incomplete body is no error, only the end of what can be delivered; the same holds for
    // fewer than 4 bytes left over.
    if (stream.size() - at - 4 < static_cast<size_t>(size)) break;
    out.payloads.emplace_back(p + 4, p + 4 + size);
    at += 4 + static_cast<size_t>(size);
  }
  return out;
}

void ParserInChunks(FuzzedDataProvider& in) {
  std::vector<uint32_t> cuts;
  // The cuts are drawn before the stream, which takes all the remaining input. A cut of 0 is
  // useful: the parser is then asked again without any new bytes.
  while (cuts.size() < 64 && in.remaining_bytes() > 1 && in.ConsumeBool())
    cuts.push_back(in.ConsumeIntegralInRange<uint32_t>(0, 9000));
  const bool asChannel = in.ConsumeBool();
  std::vector<uint8_t> stream = in.ConsumeRemainingBytes<uint8_t>();

  auto buffer = std::make_shared<CircularBuffer>();
  PacketParser parser(buffer, std::make_shared<MemoryStream>(65535));
  Outcome got;
  size_t fed = 0;
  for (size_t piece = 0; fed < stream.size() && got.error.empty(); ++piece) {
    size_t n = piece < cuts.size() ? cuts[piece] : stream.size() - fed;
    if (n > stream.size() - fed) n = stream.size() - fed;
    if (asChannel) {
      // A receive is only promised 64 KiB of room, so larger pieces are split: 200000 bytes
      // without cuts go in as three pieces of 65536 and one of 3392.
      n = std::min<size_t>(n, 65536);
      Require(WriteThroughSpans(*buffer,
                                std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(fed),
                                                     stream.begin() + static_cast<std::ptrdiff_t>(fed + n))),
              "the free spans did not take a receive");
    } else {
      buffer->Write(stream, static_cast<int32_t>(fed), static_cast<int32_t>(n));
    }
    fed += n;
    try {
      std::vector<uint8_t> taken;
      while (asChannel && parser.ParseInto(taken)) {
        Require(taken.size() >= 2 && taken.size() <= 1048560, "payload size outside the rules");
        got.payloads.push_back(taken);
      }
      while (!asChannel && parser.Parse()) {
        // Parse has just returned true and GetPacket has not been called yet, so a second call
        // must report the same payload instead of moving on to the next.
        Require(parser.Parse(), "an untaken payload was not reported again");
        MemoryStream& payload = parser.GetPacket();
        Require(payload.Position() == 0, "payload stream not at position 0");
        Require(payload.Length() >= 2 && payload.Length() <= 1048560, "payload size outside the rules");
        got.payloads.push_back(payload.ToArray());
      }
    } catch (const std::runtime_error& e) {
      // A recorded error ends the feeding loop, just as the reference stops at the bad size. Only
      // runtime_error is caught; an out_of_range from the buffer is a logic_error and ends the run
      // as a crash.
      got.error = e.what();
      Require(parser.State() == ParserState::PacketSize,
              "a rejected size field left the parser in PacketBody");
    }
  }
  // The reference reads the full stream even when feeding stopped early, so an error raised too
  // soon shows up as missing payloads or a different message.
  Outcome expected = ReferenceParse(stream);
  Require(got.payloads == expected.payloads, "payloads differ from the reference parse");
  Require(got.error == expected.error, "framing error differs from the reference parse");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // One bit of the input picks the part, so a single corpus serves both.
  if (in.ConsumeBool())
    BufferOperations(in);
  else
    ParserInChunks(in);
  return 0;
}
