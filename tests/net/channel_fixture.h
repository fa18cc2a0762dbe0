#pragma once
// A running engine with the network service, a channel factory that records what the callbacks saw,
// and frame pumping. Pumping is bounded so that a lost event fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "loopback_peer.h"
#include "net/error_code.h"
#include "net/tservice.h"
#include "platform/engine/engine.h"
#include "support/frames_until.h"

namespace Keelson::testing {

class ChannelFixture : public ::testing::Test {
 protected:
  using Bytes = std::vector<uint8_t>;

  std::shared_ptr<TChannel> NewChannel() {
    auto channel = service->GetChannel();
    channel->errorCallback = [this](std::shared_ptr<TChannel>, int32_t code) { codes.push_back(code); };
    channel->readCallback = [this](Bytes payload) { payloads.push_back(std::move(payload)); };
    channel->socketSendStarted = [this](int32_t count) { sends.push_back(count); };
    return channel;
  }

  void Tick() {
    engine.Step(0.001);
    for (LoopbackPeer* peer : polled) peer->Poll();
  }

  template <class Done>
  void PumpUntil(Done done, const char* what) {
    if (!keelson::testing::FramesUntil([&] { Tick(); }, done)) FAIL() << "never happened: " << what;
  }

  // For checks that something does not happen: enough frames for anything in flight to arrive.
  void PumpFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Connects `channel` to `peer` and waits for the success report.
  void Connect(TChannel& channel, LoopbackPeer& peer) {
    channel.Connect(peer.Address());
    peer.Accept();
    polled.push_back(&peer);
    PumpUntil([&] { return !codes.empty(); }, "connect report");
    ASSERT_EQ(codes, std::vector<int32_t>{ErrorCode::ERR_SocketConnSucc});
  }

  keelson::engine::Engine engine;
  TService* service = TService::Instance();
  std::vector<int32_t> codes;
  std::vector<Bytes> payloads;
  std::vector<int32_t> sends;
  std::vector<LoopbackPeer*> polled;
};

}  // namespace Keelson::testing
