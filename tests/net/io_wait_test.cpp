// The main thread's waits run the network's socket completions themselves; what those completions
// queue still runs in the next frame, and a frame still starts when it is due.
#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "channel_fixture.h"
#include "net/io_worker.h"
#include "net/one_thread_synchronization_context.h"
#include "platform/engine/time.h"

namespace Keelson {
namespace {

using Clock = std::chrono::steady_clock;
using testing::LoopbackPeer;

class IoWaitTest : public testing::ChannelFixture {
 protected:
  OneThreadSynchronizationContext& dispatcher = OneThreadSynchronizationContext::Instance();
};

TEST_F(IoWaitTest, TheWaitingMainThreadRunsTheIoItself) {
  struct Case {
    const char* wait;
    std::function<void(OneThreadSynchronizationContext&)> run;
  };
  const std::vector<Case> cases = {
      {"the wait for the next frame", [](auto& d) { d.WaitUntil(Clock::now() + std::chrono::seconds(1)); }},
      {"the wait for work", [](auto& d) { d.WaitForWork(std::chrono::seconds(1)); }},
  };
  for (const Case& c : cases) {
    // Long enough away for the I/O thread to have taken the context over: the wait takes it back.
    std::this_thread::sleep_for(IoWorker::MainAwayLimit * 4);
    dispatcher.Update();  // the wait for work returns at once while work is queued
    // Shared: a handler that ran late (after the wait) must not write into a finished iteration.
    auto ranOn = std::make_shared<std::atomic<std::thread::id>>();
    std::thread poster([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      asio::post(service->Io()->Context(), [ranOn] { *ranOn = std::this_thread::get_id(); });
    });
    c.run(dispatcher);
    poster.join();
    EXPECT_EQ(ranOn->load(), std::this_thread::get_id()) << c.wait;
  }
}

// A lost wake-up would leave the wait to its hour-long time-out (and the test to its time limit).
TEST_F(IoWaitTest, TheWaitForWorkEndsOnEverySocketCompletionAndEveryPost) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  for (size_t round = 0; round < 100; ++round) {
    peer.Write(testing::Frame({7, static_cast<uint8_t>(round)}));
    while (payloads.size() == round) {
      service->WaitForWork(std::chrono::hours(1));
      engine.Step(0);
    }
  }
  ASSERT_EQ(payloads.size(), 100u);
  for (size_t i = 0; i < payloads.size(); ++i) EXPECT_EQ(payloads[i], (Bytes{7, static_cast<uint8_t>(i)}));

  int ran = 0;
  for (int round = 0; round < 100; ++round) {
    std::thread worker([&] { dispatcher.Post([&] { ++ran; }); });
    while (ran == round) {
      dispatcher.WaitForWork(std::chrono::hours(1));
      dispatcher.Update();
    }
    worker.join();
  }
  EXPECT_EQ(ran, 100);
}

// A peer that floods the channel for many frames: every frame's wait ends at its deadline, and the
// packets still arrive only inside frames, whole and in order.
TEST_F(IoWaitTest, UnderAFloodFramesStartWhenDueAndPacketsArriveInsideThem) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  constexpr uint32_t kPackets = 6000;
  constexpr size_t kSize = 1000;  // 6 MB: several frames' receive budgets
  bool inFrame = false;
  std::vector<bool> deliveredInFrame;
  std::vector<int64_t> frames;
  channel->readCallback = [&](Bytes payload) {
    deliveredInFrame.push_back(inFrame);
    frames.push_back(keelson::engine::Time::FrameCount());
    payloads.push_back(std::move(payload));
  };
  std::thread flood([&] {
    for (uint32_t i = 0; i < kPackets; ++i) peer.Write(testing::Frame(testing::Pattern(kSize, i)));
  });
  const auto period = std::chrono::milliseconds(10);
  int waits = 0, late = 0;
  const auto giveUp = Clock::now() + std::chrono::seconds(60);
  while (payloads.size() < kPackets && Clock::now() < giveUp) {
    inFrame = true;
    engine.Step(0.01);
    inFrame = false;
    const auto deadline = Clock::now() + period;
    dispatcher.WaitUntil(deadline);
    const auto end = Clock::now();
    ++waits;
    EXPECT_GE(end, deadline);
    // Far beyond any scheduling delay: a wait held by the flood would stay until it ended.
    if (end > deadline + std::chrono::milliseconds(500)) ++late;
  }
  flood.join();
  ASSERT_EQ(payloads.size(), kPackets);
  EXPECT_GT(waits, 5);
  EXPECT_EQ(late, 0);
  for (uint32_t i = 0; i < kPackets; ++i) {
    ASSERT_EQ(payloads[i], testing::Pattern(kSize, i)) << "packet " << i;
    ASSERT_TRUE(deliveredInFrame[i]) << "packet " << i << " was delivered during a wait";
    if (i > 0) {
      ASSERT_GE(frames[i], frames[i - 1]);
    }
  }
}

}  // namespace
}  // namespace Keelson
