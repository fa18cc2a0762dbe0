// The network soak (run by tools/soak-net): many channels echo packets of random sizes through
// keelson-harbor for a long time; every payload must come back exactly once, in order and intact.
//
// Payloads are cut from one random pool at an offset derived from (channel, sequence), with both numbers
// written over their first bytes, so checking one is a memcmp and a misrouted or repeated packet
// cannot pass. A bounded window per channel keeps memory flat.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harbor_process.h"
#include "harbor_protocol.h"
#include "net/error_code.h"
#include "net/tservice.h"
#include "platform/engine/engine.h"

using namespace Keelson;
using Clock = std::chrono::steady_clock;

namespace {

// One run's settings, each field set by the switch that ParseOptions matches to it. maxMessage
// leaves out the two opcode bytes. With the defaults at most 200 x 4 packets of up to 65538 bytes
// are in flight, about 52 MB, however many packets a channel sends in total.
struct Options {
  int channels = 200;
  int packets = 10000;
  int maxMessage = 65536;
  int window = 4;
  uint32_t seed = 1;
  int stallSeconds = 60;
};

// Reads the arguments as name and value pairs. argc counts the program name, so well-formed input
// makes it odd; the loop stops short of an unpaired last argument and the parity test below then
// refuses it. On false, o may already hold some of the new values.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view name = argv[i];
    long value = std::strtol(argv[i + 1], nullptr, 10);
    if (name == "--channels")
      o.channels = static_cast<int>(value);
    else if (name == "--packets")
      o.packets = static_cast<int>(value);
    else if (name == "--max-size")
      o.maxMessage = static_cast<int>(value);
    else if (name == "--window")
      o.window = static_cast<int>(value);
    else if (name == "--seed")
      o.seed = static_cast<uint32_t>(value);
    else if (name == "--stall-seconds")
      o.stallSeconds = static_cast<int>(value);
    else
      return false;
  }
  // 1048558 message bytes plus the two opcode bytes make 1048560, the largest payload PacketParser
  // accepts. A maximum of 0 is allowed and gives packets that are an opcode alone.
  return (argc % 2) == 1 && o.channels > 0 && o.packets > 0 && o.maxMessage >= 0 && o.maxMessage <= 1048558 &&
         o.window > 0;
}

// Makes a payload purely from seed, channel and sequence, so the receiving side can build the
// expected bytes again and no sent packet has to be stored.
class PayloadSource {
 public:
  // The extra 1 MiB leaves even a message of the maximum size 2^20 + 1 different offsets to be cut
  // from.
  PayloadSource(const Options& o) : options_(o), pool_(static_cast<size_t>(o.maxMessage) + (1u << 20)) {
    std::mt19937_64 rng(o.seed);
    for (auto& b : pool_) b = static_cast<uint8_t>(rng());
  }

  // Opcode, then a message of 0..maxMessage bytes.
  std::vector<uint8_t> Make(uint32_t channel, uint32_t sequence) const {
    // One hash picks both numbers: the size from the whole value, inclusive of maxMessage, and the
    // offset from bit 20 up. The largest offset is pool size minus message size, so the copy below
    // ends at the pool's last byte at the latest.
    uint64_t h = Mix(channel, sequence);
    size_t size = static_cast<size_t>(h % (static_cast<uint64_t>(options_.maxMessage) + 1));
    size_t offset = static_cast<size_t>((h >> 20) % (pool_.size() - size + 1));
    std::vector<uint8_t> payload(2 + size);
    // The opcode travels low byte first.
    payload[0] = static_cast<uint8_t>(harbor::Echo);
    payload[1] = static_cast<uint8_t>(harbor::Echo >> 8);
    for (size_t i = 0; i < size; ++i) payload[2 + i] = pool_[offset + i];
    const uint64_t stamp = static_cast<uint64_t>(channel) << 32 | sequence;
    // Low byte first, so channel 3, sequence 5 begins 05 00 00 00 03 00 00 00. A message under
    // eight bytes carries just the start of that: two bytes hold 05 00.
    for (size_t i = 0; i < size && i < 8; ++i) payload[2 + i] = static_cast<uint8_t>(stamp >> (8 * i));
    return payload;
  }

 private:
  // Relies on unsigned arithmetic wrapping at 2^64. The shifts fold high bits into the low ones,
  // which the remainders in Make depend on, so neighbouring sequences get unrelated sizes.
  static uint64_t Mix(uint64_t a, uint64_t b) {
    uint64_t x = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return x;
  }
  // A reference, not a copy: the Options must outlive this object, as they do in main, where o is
  // declared first.
  const Options& options_;
  std::vector<uint8_t> pool_;
};

// Both counters double as sequence numbers: sent is the next one to send, received the next one
// expected back, and their difference is what is in flight. Once failed is set it stays set.
struct ChannelState {
  std::shared_ptr<TChannel> channel;
  uint32_t sent = 0;
  uint32_t received = 0;
  bool connected = false;
  bool failed = false;
};

// User plus system time of this process with all its threads; child processes are not included.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// Exits with 0 when every channel completed, 1 on a failure or stall and 2 on bad arguments.
int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: net_soak [--channels N] [--packets N] [--max-size BYTES] [--window N] [--seed N]"
                 " [--stall-seconds N]\n");
    return 2;
  }
  harbor::HarborProcess harbor;
  keelson::engine::Engine engine;
  TService* service = TService::Instance();
  PayloadSource source(o);
  // Sized once and never resized, because the callbacks reach their channel's entry by index for
  // the whole run.
  std::vector<ChannelState> states(static_cast<size_t>(o.channels));
  std::vector<std::string> failures;
  uint64_t bytesSent = 0, bytesReceived = 0, packetsReceived = 0, unexpected = 0;

  // Keeps the first failure of a channel and at most 20 texts in all, so a broad breakdown stays
  // readable. The flag is set even when the text is dropped, so the final count still sees the
  // channel.
  auto fail = [&](size_t c, std::string what) {
    if (!states[c].failed && failures.size() < 20)
      failures.push_back("channel " + std::to_string(c) + ": " + what);
    states[c].failed = true;
  };
  // Sends until the window is full. With a window of 4 the first call sends sequences 0 to 3; each
  // good echo then lowers the difference to 3 and lets one more out. A failed channel sends
  // nothing further.
  auto topUp = [&](size_t c) {
    ChannelState& s = states[c];
    while (!s.failed && s.sent < static_cast<uint32_t>(o.packets) &&
           s.sent - s.received < static_cast<uint32_t>(o.window)) {
      std::vector<uint8_t> payload = source.Make(static_cast<uint32_t>(c), s.sent++);
      bytesSent += payload.size();
      s.channel->Send(payload);
    }
  };

  for (size_t c = 0; c < states.size(); ++c) {
    ChannelState& s = states[c];
    s.channel = service->GetChannel();
    // Only the first success status opens the channel; a second one, or a different code, is a
    // failure. c is captured by value because the loop variable changes and ends before the
    // callbacks do.
    s.channel->errorCallback = [&, c](std::shared_ptr<TChannel>, int32_t code) {
      if (code == ErrorCode::ERR_SocketConnSucc && !states[c].connected) {
        states[c].connected = true;
        topUp(c);
        return;
      }
      fail(c, "status " + std::to_string(code));
    };
    s.channel->readCallback = [&, c](std::vector<uint8_t> payload) {
      ChannelState& st = states[c];
      ++packetsReceived;
      bytesReceived += payload.size();
      // Tested before the comparison, since a packet past the end has no expected payload and must
      // be counted as unexpected.
      if (st.received >= static_cast<uint32_t>(o.packets)) {
        ++unexpected;
        fail(c, "a packet after the last one");
        return;
      }
      // A mismatch leaves received where it is, so the channel can no longer reach its full count.
      if (payload != source.Make(static_cast<uint32_t>(c), st.received)) {
        fail(c, "packet " + std::to_string(st.received) + " came back changed, repeated or out of order");
        return;
      }
      ++st.received;
      topUp(c);
    };
    // Both callbacks are in place before connecting, so no status can arrive unheard.
    s.channel->Connect(harbor.Address());
  }

  std::printf("soak: %d channels x %d packets, messages of 0..%d bytes, window %d, seed %u\n", o.channels,
              o.packets, o.maxMessage, o.window, o.seed);
  std::fflush(stdout);
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  auto lastProgress = start;
  uint64_t lastCount = 0;
  // A failed channel counts as finished, otherwise one broken channel would hold the run until the
  // stall limit.
  auto done = [&] {
    for (const ChannelState& s : states)
      if (!s.failed && s.received < static_cast<uint32_t>(o.packets)) return false;
    return true;
  };
  auto nextReport = start + std::chrono::seconds(10);
  while (!done()) {
    engine.Step(0);
    auto now = Clock::now();
    // A packet on any channel, good or bad, restarts the stall clock. It first starts before any
    // connection is up, so a server that never answers ends the run too.
    if (packetsReceived != lastCount) {
      lastCount = packetsReceived;
      lastProgress = now;
    } else if (now - lastProgress > std::chrono::seconds(o.stallSeconds)) {
      failures.push_back("no progress for " + std::to_string(o.stallSeconds) + " s");
      break;
    }
    if (now >= nextReport) {
      std::printf("  %6.0f s: %llu packets back\n", std::chrono::duration<double>(now - start).count(),
                  static_cast<unsigned long long>(packetsReceived));
      std::fflush(stdout);
      nextReport += std::chrono::seconds(10);
    }
  }
  // Both times are taken before the extra steps below, which would otherwise lower the reported
  // rates.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuStart;
  // Anything still arriving now would be a packet too many.
  for (int i = 0; i < 200; ++i) engine.Step(0);

  uint64_t complete = 0;
  // Counted after those extra steps: a surplus packet marks its channel failed and removes it from
  // this sum.
  for (const ChannelState& s : states)
    complete += (!s.failed && s.received == static_cast<uint32_t>(o.packets));
  std::printf("soak: %llu of %d channels complete, %llu packets echoed, %llu unexpected\n",
              static_cast<unsigned long long>(complete), o.channels,
              static_cast<unsigned long long>(packetsReceived), static_cast<unsigned long long>(unexpected));
  std::printf(
      "soak: %.2f GB sent, %.2f GB received in %.1f s (%.0f MB/s each way, %.0f packets/s, %.1f s CPU)\n",
      static_cast<double>(bytesSent) / 1e9, static_cast<double>(bytesReceived) / 1e9, seconds,
      static_cast<double>(bytesReceived) / 1e6 / seconds, static_cast<double>(packetsReceived) / seconds,
      cpu);
  for (const std::string& f : failures) std::printf("soak: FAILED %s\n", f.c_str());
  bool ok = failures.empty() && complete == static_cast<uint64_t>(o.channels) && unexpected == 0;
  std::printf("soak: %s\n", ok ? "PASSED" : "FAILED");
  return ok ? 0 : 1;
}
