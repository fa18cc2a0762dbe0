// End to end: channels against the keelson-harbor demo server, a second, independent implementation of
// the framing.
#include <gtest/gtest.h>

#include <random>

#include "channel_fixture.h"
#include "harbor_process.h"
#include "harbor_protocol.h"
#include "net/byte_helper.h"
#include "net/time_helper.h"
#include "support/program_run.h"

namespace Keelson {
namespace {

using Bytes = std::vector<uint8_t>;

// The payload is the opcode in two bytes, low byte first, then the message: Request(42) gives 2A
// 00. The uint16_t type selects the two-byte WriteTo, which fills the vector exactly.
Bytes Request(uint16_t opcode, Bytes message = {}) {
  Bytes payload(2);
  ByteHelper::WriteTo(payload, 0, opcode);
  payload.insert(payload.end(), message.begin(), message.end());
  return payload;
}

class HarborTest : public testing::ChannelFixture {
 protected:
  // As a member of the derived class it is constructed after the engine and destroyed before it,
  // once per test.
  harbor::HarborProcess harbor;

  std::shared_ptr<TChannel> Connected() {
    auto channel = NewChannel();
    // All channels of a test report into codes, so success is growth past this count, not a
    // non-empty list. That lets a test connect several channels.
    size_t before = codes.size();
    channel->Connect(harbor.Address());
    PumpUntil([&] { return codes.size() > before; }, "connect report");
    EXPECT_EQ(codes.back(), ErrorCode::ERR_SocketConnSucc);
    return channel;
  }
};

TEST_F(HarborTest, EchoesOfEverySizeArriveIntactAndInOrder) {
  std::mt19937 rng(2024);
  std::vector<std::shared_ptr<TChannel>> channels;
  std::vector<std::vector<Bytes>> sent(3), received(3);
  for (size_t c = 0; c < 3; ++c) {
    channels.push_back(Connected());
    // Replaces the recorder set by NewChannel, so each channel fills its own list.
    channels[c]->readCallback = [&received, c](Bytes payload) { received[c].push_back(std::move(payload)); };
  }
  for (int i = 0; i < 200; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      // Message 100 plus its 2 opcode bytes makes 1048560, the largest payload Send takes. About a
      // quarter of the others run up to 69999 bytes, the rest from 0 to 63; the fixed seed repeats
      // the same sizes in every run.
      size_t size = i == 100 ? 1048558 : rng() % 4 == 0 ? rng() % 70000 : rng() % 64;
      // No two messages share a seed (i = 5, c = 2 gives 17), so swapped or crossed echoes of any
      // length show up.
      Bytes payload = Request(harbor::Echo, testing::Pattern(size, static_cast<uint32_t>(i * 3 + c)));
      channels[c]->Send(payload);
      sent[c].push_back(std::move(payload));
    }
  }
  PumpUntil(
      [&] { return received[0].size() == 200 && received[1].size() == 200 && received[2].size() == 200; },
      "every echo");
  for (size_t c = 0; c < 3; ++c) EXPECT_TRUE(received[c] == sent[c]) << "channel " << c;
  EXPECT_EQ(codes, std::vector<int32_t>(3, ErrorCode::ERR_SocketConnSucc));
}

struct StatusCase {
  const char* name;
  uint16_t opcode;
  int32_t code;
};

// GoogleTest calls this to show a parameter by its name instead of its raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class HarborStatus : public HarborTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HarborStatus, ServerActionReachesTheErrorCallback) {
  auto channel = Connected();
  channel->Send(Request(harbor::Echo, {1}));
  channel->Send(Request(GetParam().opcode));
  // The first code is the connect report, the second the server's action. The echo sent ahead of
  // the action must already be in payloads by then.
  PumpUntil([&] { return codes.size() == 2; }, "status report");
  EXPECT_EQ(codes[1], GetParam().code);
  EXPECT_EQ(payloads, std::vector<Bytes>(1, Request(harbor::Echo, {1})));
}

INSTANTIATE_TEST_SUITE_P(Harbor, HarborStatus,
                         ::testing::Values(StatusCase{"Close", harbor::Close, ErrorCode::ERR_PeerDisconnect},
                                           StatusCase{"Reset", harbor::Reset, 10054},
                                           StatusCase{"BadFrame", harbor::BadFrame,
                                                      ErrorCode::ERR_SocketError}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HarborTest, DemoReplies) {
  auto channel = Connected();
  int64_t before = TimeHelper::ClientNow();
  // A count of 3 in four bytes, low byte first, then the text to repeat.
  Bytes repeat{3, 0, 0, 0, 'A', 'B'};
  channel->Send(Request(harbor::Time));
  channel->Send(Request(harbor::Repeat, repeat));
  channel->Send(Request(42));
  // One time, three repeats and one answer to the unknown opcode 42.
  PumpUntil([&] { return payloads.size() == 5; }, "five replies");
  ASSERT_EQ(payloads[0].size(), 10u);
  int64_t serverTime = 0;
  // Reads bytes 9 down to 2, so the byte right after the opcode ends up lowest.
  for (int i = 7; i >= 0; --i) serverTime = serverTime << 8 | payloads[0][static_cast<size_t>(2 + i)];
  EXPECT_GE(serverTime, before - 1000);
  EXPECT_LE(serverTime, TimeHelper::ClientNow() + 1000);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(payloads[static_cast<size_t>(i)], (Bytes{7, 0, 'A', 'B'}));
  EXPECT_EQ(payloads[4], (Bytes{0xFF, 0xFF, 42, 0}));
}

TEST_F(HarborTest, BroadcastReachesEveryClient) {
  auto a = Connected();
  auto b = Connected();
  // An echo answered proves the server has taken the connection on, not only the kernel.
  a->Send(Request(harbor::Echo));
  b->Send(Request(harbor::Echo));
  PumpUntil([&] { return payloads.size() == 2; }, "both echoes");
  // Both channels append to payloads, so the echoes must go before the copies are counted.
  payloads.clear();
  a->Send(Request(harbor::Broadcast, {'h', 'i'}));
  PumpUntil([&] { return payloads.size() == 2; }, "both copies");
  EXPECT_EQ(payloads, std::vector<Bytes>(2, Request(harbor::Broadcast, {'h', 'i'})));
}

// A newcomer's first command: the usage on standard output and success, not an unknown argument.
TEST(HarborCommandLine, HelpPrintsTheUsageAndSucceeds) {
  for (const char* flag : {"--help", "-h"}) {
    const keelson::testing::Outcome outcome =
        keelson::testing::RunProgram(keelson::testing::Quoted(KEELSON_HARBOR_PATH) + " " + flag);
    EXPECT_EQ(outcome.exitCode, 0) << flag << ": " << outcome.output;
    EXPECT_NE(outcome.output.find("usage: keelson-harbor"), std::string::npos) << outcome.output;
  }
}

}  // namespace
}  // namespace Keelson
