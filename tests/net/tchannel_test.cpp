/*
 * Runs TChannel against real loopback sockets, with a LoopbackPeer as the remote end. Traffic
 * moves only while the test runs service steps: Send queues a framed packet, a later step writes
 * it out, and completions come back through the channel's callbacks. The tests read what those
 * callbacks left in the shared vectors codes, payloads and sends. The first code on a connected
 * channel is the success report, so a test about a later event waits for the second. Peers listed
 * in polled are read while the test pumps, so taking one out makes it a peer that does not read.
 */
#include "net/tchannel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "channel_fixture.h"
#include "net/byte_helper.h"
#include "net/error_code.h"
#include "net/packet.h"

namespace Keelson {
namespace {

using testing::Concat;
using testing::Frame;
using testing::LoopbackPeer;
using testing::Pattern;
using Bytes = std::vector<uint8_t>;

class TChannelTest : public testing::ChannelFixture {};

TEST_F(TChannelTest, ConnectReportsSuccessFirst) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  EXPECT_EQ(channel->RemoteAddress(), peer.Address());
  EXPECT_EQ(channel->Error(), ErrorCode::ERR_SocketConnSucc);
  EXPECT_FALSE(channel->IsSending());
}

// Compares the whole list of codes, so a success report or a repeated failure after the first one
// fails the test as well.
TEST_F(TChannelTest, RefusedPortReportsConnectionRefusedAndNeverSuccess) {
  auto channel = NewChannel();
  channel->Connect("127.0.0.1:" + std::to_string(testing::ClosedPort()));
  PumpUntil([&] { return !codes.empty(); }, "connect report");
  // The first pump stops at the first report; these further frames give a second, unwanted one
  // time to arrive.
  PumpFrames(20);
  EXPECT_EQ(codes, std::vector<int32_t>{10061});
}

TEST_F(TChannelTest, PeerCloseReportsPeerDisconnect) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  // The peer is about to close its socket, so the pump must no longer read from it.
  polled.clear();
  peer.Close();
  // codes[0] is the connect's success, which makes the disconnect the second entry.
  PumpUntil([&] { return codes.size() == 2; }, "disconnect report");
  EXPECT_EQ(codes[1], ErrorCode::ERR_PeerDisconnect);
}

TEST_F(TChannelTest, PeerResetReportsConnectionReset) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  polled.clear();
  peer.Reset();
  PumpUntil([&] { return codes.size() == 2; }, "reset report");
  EXPECT_EQ(codes[1], 10054);
}

class TChannelBadSize : public testing::ChannelFixture, public ::testing::WithParamInterface<Bytes> {};

TEST_P(TChannelBadSize, StopsReceivingAfterTheBadSizeField) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  // One write holds a good packet, the bad size field and another good packet. The first must be
  // delivered before the error, while {3, 4} must be dropped although its bytes are well formed:
  // after a bad size the packet boundaries are lost.
  peer.Write(Concat({Frame({1, 2}), GetParam(), Frame({3, 4})}));
  PumpUntil([&] { return codes.size() == 2; }, "framing error report");
  EXPECT_EQ(codes[1], ErrorCode::ERR_SocketError);
  // Bytes that come after the error must not restart receiving or cause a second report, hence the
  // extra frames before the final checks.
  peer.Write(Frame({5, 6}));
  PumpFrames(30);
  EXPECT_EQ(payloads, (std::vector<Bytes>{{1, 2}}));
  EXPECT_EQ(codes.size(), 2u);
}

// Read high byte first, the sizes are 0, 0xFFFFFFFF, 1 and 0x000FFFF1 = 1048561, the last being
// one more than Packet::MaxPacketSize. The hex suffix gives each case a distinct name made only of
// characters that the test framework accepts.
INSTANTIATE_TEST_SUITE_P(TChannel, TChannelBadSize,
                         ::testing::Values(Bytes{0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF},
                                           Bytes{0, 0, 0, 1}, Bytes{0x00, 0x0F, 0xFF, 0xF1}),
                         [](const auto& info) { return "Size" + ByteHelper::ToHex(info.param); });

TEST_F(TChannelTest, SendsBeforeTheConnectLeaveAfterTheSuccessReport) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  // A value that the real count cannot have here, so the check for 0 also fails when the callback
  // never runs.
  size_t sendsAtConnect = 99;
  // Replaces the fixture's callback, so it has to record the code itself before noting how many
  // sends had happened by then.
  channel->errorCallback = [&](std::shared_ptr<TChannel>, int32_t code) {
    codes.push_back(code);
    sendsAtConnect = sends.size();
  };
  channel->Connect(peer.Address());
  // All three are queued while the connection is still being made. The empty payload counts as a
  // packet too and travels as its 4 size bytes alone, so the peer should see 7 + 4 + 5 = 16 bytes
  // in the order of the calls.
  channel->Send({1, 2, 3});
  channel->Send({});
  channel->Send({9});
  peer.Accept();
  polled.push_back(&peer);
  Bytes expected = Concat({Frame({1, 2, 3}), Frame({}), Frame({9})});
  PumpUntil([&] { return peer.Received().size() >= expected.size(); }, "queued bytes at the peer");
  EXPECT_EQ(codes, std::vector<int32_t>{ErrorCode::ERR_SocketConnSucc});
  EXPECT_EQ(sendsAtConnect, 0u);
  EXPECT_EQ(peer.Received(), expected);
}

TEST_F(TChannelTest, TwoSendsInOneFrameLeaveInOneSocketSend) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  channel->Send(Pattern(100, 1));
  channel->Send(Pattern(200, 2));
  // Each packet carries a 4-byte size field: (4 + 100) + (4 + 200) = 308.
  PumpUntil([&] { return peer.Received().size() >= 308; }, "both packets at the peer");
  // Both packets were queued before a step ran, so one socket send takes them together. Starting a
  // send in each call would give 104 and 204 here.
  EXPECT_EQ(sends, std::vector<int32_t>{308});
  EXPECT_EQ(peer.Received(), Concat({Frame(Pattern(100, 1)), Frame(Pattern(200, 2))}));
  // The peer can have the bytes before the channel has handled the completion of its send, so
  // IsSending may still be true for some frames.
  PumpUntil([&] { return !channel->IsSending(); }, "send finished");
}

// The pending chunks go out gathered into one write, not one chunk per send.
TEST_F(TChannelTest, LargePayloadLeavesInOneGatheredSend) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  Bytes payload = Pattern(20000, 5);
  channel->Send(payload);
  PumpUntil([&] { return peer.Received().size() >= 20004; }, "payload at the peer");
  // A single entry of 4 + 20000 bytes; a send per chunk would leave several smaller ones.
  EXPECT_EQ(sends, (std::vector<int32_t>{20004}));
  EXPECT_EQ(peer.Received(), Frame(payload));
}

TEST_F(TChannelTest, ThrowingReadCallbackDoesNotStopTheFollowingPackets) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  // Records before it throws, so the first payload is counted, and the size is 1 only during the
  // first call. The two later calls return normally.
  channel->readCallback = [&](Bytes payload) {
    payloads.push_back(payload);
    if (payloads.size() == 1) throw std::runtime_error("script failed");
  };
  channel->Connect(peer.Address());
  peer.Accept();
  // Written before the connect is handled, so that all three arrive in the channel's first receive.
  peer.Write(Concat({Frame({1, 1}), Frame({2, 2}), Frame({3, 3})}));
  PumpUntil([&] { return payloads.size() == 3; }, "three payloads");
  EXPECT_EQ(payloads, (std::vector<Bytes>{{1, 1}, {2, 2}, {3, 3}}));
}

TEST_F(TChannelTest, PayloadsArriveWholeAcrossReceives) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  // 1048560 is Packet::MaxPacketSize itself, which must still pass, while one byte more is among
  // the bad sizes above. The 9-byte payload at the end shows that the packet boundaries are still
  // right after the large ones.
  std::vector<Bytes> sent{Pattern(2, 1), Pattern(8190, 2), Pattern(70000, 3), Pattern(1048560, 4),
                          Pattern(9, 5)};
  for (const Bytes& p : sent) peer.Write(Frame(p));
  PumpUntil([&] { return payloads.size() == sent.size(); }, "every payload");
  EXPECT_EQ(payloads, sent);
}

TEST_F(TChannelTest, SendAfterDisposeFails) {
  auto channel = NewChannel();
  channel->Dispose();
  // Dispose sets the id to 0, which is how a disposed channel can be told from a live one.
  EXPECT_EQ(channel->Id(), 0);
  try {
    channel->Send({1, 2});
    // FAIL returns from the test instead of throwing, so the catch below sees only what Send
    // threw.
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TChannel已经被Dispose, 不能发送消息");
  }
}

TEST_F(TChannelTest, DisposeShutsTheConnectionDown) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  channel->Dispose();
  bool open = true;
  // Poll returns false once the peer has read the end of the stream.
  PumpUntil([&] { return !(open = peer.Poll()); }, "end of stream at the peer");
  // Dispose does not cancel the report of the receive that was pending. It still arrives, with the
  // same code as when the peer closes, although this side ended the connection.
  PumpUntil([&] { return codes.size() == 2; }, "the pending receive's report");
  EXPECT_EQ(codes[1], ErrorCode::ERR_PeerDisconnect);
}

// A disposed channel keeps its callbacks while something in flight may still report, and drops them
// once nothing can: at once when nothing is in flight, after the last report otherwise.
TEST_F(TChannelTest, DisposedChannelDropsItsCallbacksOnceNothingCanReport) {
  auto unconnected = NewChannel();
  unconnected->Dispose();
  EXPECT_FALSE(unconnected->errorCallback);
  EXPECT_FALSE(unconnected->readCallback);

  LoopbackPeer peer;
  auto connected = NewChannel();
  Connect(*connected, peer);
  connected->Dispose();
  // Completions are delivered only inside a step and none has run since Dispose, so the receive
  // cannot have reported yet.
  EXPECT_TRUE(connected->errorCallback) << "the pending receive still reports";
  PumpUntil([&] { return codes.size() == 2; }, "the pending receive's report");
  EXPECT_EQ(codes[1], ErrorCode::ERR_PeerDisconnect);
  EXPECT_FALSE(connected->errorCallback);
  EXPECT_FALSE(connected->readCallback);
}

// Disposed before the connect completes: the connect still reports, then the connection is ended as
// Dispose ends a connected one, and the callbacks go after its last report.
TEST_F(TChannelTest, ChannelDisposedWhileConnectingEndsTheConnectionWhenItCompletes) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  channel->Connect(peer.Address());
  // No step has run since Connect, so the channel has not handled the connect's completion, even
  // if the system has already finished it.
  channel->Dispose();
  peer.Accept();
  PumpUntil([&] { return codes.size() == 2; }, "the connect's and the receive's reports");
  EXPECT_EQ(codes, (std::vector<int32_t>{ErrorCode::ERR_SocketConnSucc, ErrorCode::ERR_PeerDisconnect}));
  bool open = true;
  PumpUntil([&] { return !(open = peer.Poll()); }, "end of stream at the peer");
  EXPECT_FALSE(channel->errorCallback);
}

TEST_F(TChannelTest, OversizedPayloadIsRefusedAndNothingQueued) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  try {
    // One byte over the limit: 1048560 + 1 = 1048561, the number in the message.
    channel->Send(Bytes(Packet::MaxPacketSize + 1));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "send packet too large: 1048561");
  }
  channel->Send({7, 7});
  // 4 size bytes plus 2 payload bytes. The exact comparison that follows shows that no part of the
  // refused packet, not even its size field, got into the queue.
  PumpUntil([&] { return peer.Received().size() >= 6; }, "the small packet");
  EXPECT_EQ(peer.Received(), Frame({7, 7}));
}

TEST_F(TChannelTest, InvalidAddressFailsBeforeAnySocketExists) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  // The first address has a host name where a numeric one is needed, the second has no port.
  // Neither may count as the channel's one connect, or the valid Connect at the end would be
  // refused as a second one.
  EXPECT_THROW(channel->Connect("localhost:80"), std::invalid_argument);
  EXPECT_THROW(channel->Connect("127.0.0.1"), std::invalid_argument);
  Connect(*channel, peer);
}

TEST_F(TChannelTest, ASecondConnectIsRefused) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  EXPECT_THROW(channel->Connect(peer.Address()), std::logic_error);
}

TEST_F(TChannelTest, SecondOperationOnABusyRecordIsASetBufferError) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  auto chunk = std::make_shared<std::vector<uint8_t>>(16);
  // A receive is always pending on a connected channel.
  try {
    channel->RecvAsync(chunk, 0, 16);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "socket set buffer error: 16, 0, 16");
  }
  // Nothing is being sent here, so this call fails on its range instead: offset 10 plus 7 bytes
  // reaches 17, past the 16 in the chunk.
  EXPECT_THROW(channel->SendAsync(chunk, 10, 7), std::logic_error);
}

TEST_F(TChannelTest, ReleasedChannelStopsQuietly) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  int64_t id = channel->Id();
  service->Remove(id);
  channel.reset();
  // By now the service has dropped the channel and the test has given up its own reference. The
  // frames that follow handle whatever was still in flight, and no payload may come of it.
  peer.Write(Frame({1, 2}));
  PumpFrames(20);
  EXPECT_TRUE(payloads.empty());
}

// Index of the first payload that differs, or the count when all agree (a 10 MB mismatch would not
// print usefully).
size_t FirstDifference(const std::vector<Bytes>& got, const std::vector<Bytes>& sent) {
  for (size_t i = 0; i < std::min(got.size(), sent.size()); ++i)
    if (got[i] != sent[i]) return i;
  // When everything received agrees but some is missing, the shorter length comes back: 3 of 5
  // payloads give 3, which differs from the expected 5.
  return got.size() == sent.size() ? sent.size() : std::min(got.size(), sent.size());
}

class TChannelFlood : public testing::ChannelFixture, public ::testing::WithParamInterface<bool> {};

// Also when the read callback runs the service's step itself (scripts may), which nests a step, its
// deferred receives and its sends inside the running one.
TEST_P(TChannelFlood, LargePacketsArriveWholeInOrderAndIntact) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  if (GetParam())
    channel->readCallback = [this](Bytes payload) {
      // Stored before the nested step, since Update may deliver the next packet inside this very
      // call. Storing afterwards would put that packet ahead of this one.
      payloads.push_back(std::move(payload));
      service->Update();
    };
  // The fixed seed repeats the same sizes on each run with a given standard library.
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> size(2, 70000);
  std::vector<Bytes> sent;
  // The first two sizes are set to 2 and 70000, so both ends of the range occur whatever the other
  // 298 draws give.
  for (uint32_t i = 0; i < 300; ++i) sent.push_back(Pattern(i == 0 ? 2 : i == 1 ? 70000 : size(random), i));
  // Writes on its own thread, because a write can block once the socket buffers are full, and only
  // the steps run by this thread empty them.
  std::thread writer([&] {
    for (const Bytes& payload : sent) peer.Write(Frame(payload));
  });
  PumpUntil([&] { return payloads.size() >= sent.size(); }, "the whole flood");
  writer.join();
  EXPECT_EQ(FirstDifference(payloads, sent), sent.size());
  EXPECT_EQ(codes, std::vector<int32_t>{ErrorCode::ERR_SocketConnSucc});
}

// A peer that never stops sending: every step ends, takes in no more than the budget (plus the one
// read that crossed it and the packet that was partly buffered before), and a second channel is still
// served meanwhile.
TEST_P(TChannelFlood, AFloodingPeerCannotHoldUpTheFrameOrOtherChannels) {
  LoopbackPeer flooder, quiet;
  auto flooded = NewChannel();
  Connect(*flooded, flooder);
  if (GetParam())
    flooded->readCallback = [this](Bytes payload) {
      payloads.push_back(std::move(payload));
      service->Update();
    };
  // Taken straight from the service, without the fixture's callbacks, so its reports stay out of
  // codes and payloads, which then describe the flooded channel alone.
  auto other = service->GetChannel();
  std::vector<Bytes> otherPayloads;
  other->readCallback = [&](Bytes payload) { otherPayloads.push_back(std::move(payload)); };
  other->Connect(quiet.Address());
  quiet.Accept();
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  const Bytes packet = Frame(Pattern(60000, 3));
  std::thread writer([&] {
    while (!stop) flooder.Write(packet);
    done = true;
  });
  int64_t most = 0;
  size_t frames = 0;
  auto step = [&] {
    size_t before = payloads.size();
    // The count is taken around the outer step, so packets delivered by nested steps are charged
    // to the same frame. Multiplying by 60000 works because the flooder sends packets of one size
    // only.
    Tick();
    most = std::max<int64_t>(most, static_cast<int64_t>(payloads.size() - before) * 60000);
    ++frames;
  };
  // Let the flood fill the socket buffers before the quiet peer speaks.
  while (payloads.size() < 200) step();
  quiet.Write(Frame({4, 2}));
  // Runs the measuring step instead of PumpUntil, so these frames count towards the maximum too.
  EXPECT_TRUE(keelson::testing::FramesUntil(step, [&] { return !otherPayloads.empty(); }));
  stop = true;
  // The writer may be blocked inside a write when stop is set, and only further frames let it
  // finish. Joining before done is set could wait forever.
  EXPECT_TRUE(keelson::testing::FramesUntil(step, [&] { return done.load(); }));
  writer.join();
  EXPECT_EQ(otherPayloads, (std::vector<Bytes>{{4, 2}}));
  // 60004 is one packet with its size field.
  EXPECT_LE(most, TChannel::ReceiveBudgetPerFrame + TChannel::ReceiveSize + 2 * 60004);
  EXPECT_GT(frames, 0u);
  EXPECT_EQ(codes, std::vector<int32_t>{ErrorCode::ERR_SocketConnSucc});
}

INSTANTIATE_TEST_SUITE_P(TChannel, TChannelFlood, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "StepInsideTheCallback" : "Plain"; });

// A peer that never reads: Send refuses once the queue would pass the limit, the error callback hears
// ERR_SocketCantSend once, and everything accepted still arrives when the peer reads again.
TEST_F(TChannelTest, SendBufferLimitRefusesMoreAndKeepsWhatWasQueued) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  // From here on nobody reads at the peer, so the socket buffers fill up and the channel's own
  // queue starts to grow.
  polled.clear();
  // 16 << 20 is 16777216, the limit quoted in the refusal. A largest packet takes 1048564 bytes
  // with its size field, so sixteen queued ones make 16777024 and a seventeenth no longer fits.
  EXPECT_EQ(service->SendBufferLimit, 16 << 20);
  Bytes accepted;
  std::string refusal;
  for (uint32_t i = 0; refusal.empty() && i < 100; ++i) {
    Bytes payload = Pattern(Packet::MaxPacketSize, i);
    try {
      channel->Send(payload);
      // Reached only when Send did not throw, so the refused payload never becomes part of the
      // expected bytes.
      Bytes framed = Frame(payload);
      accepted.insert(accepted.end(), framed.begin(), framed.end());
    } catch (const std::exception& e) {
      refusal = e.what();
    }
    Tick();
  }
  EXPECT_THAT(refusal, ::testing::StartsWith("TChannel send buffer full: "));
  EXPECT_THAT(refusal, ::testing::HasSubstr("limit 16777216; the peer is not reading"));
  EXPECT_GT(channel->QueuedBytes() + Packet::MaxPacketSize + 4, service->SendBufferLimit);
  EXPECT_THROW(channel->Send(Bytes(Packet::MaxPacketSize)), std::length_error);
  // The refusal just above adds no code: one overflow is reported once, however many sends it
  // turns away.
  EXPECT_EQ(codes, (std::vector<int32_t>{ErrorCode::ERR_SocketConnSucc, ErrorCode::ERR_SocketCantSend}));

  polled.push_back(&peer);
  // The peer can hold the last bytes before the channel has heard its write complete.
  PumpUntil([&] { return peer.Received().size() >= accepted.size() && channel->QueuedBytes() == 0; },
            "everything accepted at the peer and the queue drained");
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
  EXPECT_TRUE(peer.Received() == accepted);
  EXPECT_EQ(channel->QueuedBytes(), 0);
  EXPECT_EQ(codes, (std::vector<int32_t>{ErrorCode::ERR_SocketConnSucc, ErrorCode::ERR_SocketCantSend}));
  // Drained, the channel sends again and would report a new overflow.
  channel->Send({1, 2});
  PumpUntil([&] { return peer.Received().size() >= accepted.size() + 6; }, "the next packet");
}

}  // namespace
}  // namespace Keelson
