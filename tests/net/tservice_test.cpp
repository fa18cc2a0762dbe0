/*
 * Checks how TService keeps its channels and runs a step: Update runs posted continuations,
 * delivers socket completions and starts sends for the channels marked as having data. Channels
 * are looked up by id, so an id that outlives its channel must be harmless wherever it is passed
 * in. The channel tests use loopback peers and the fixture's recording vectors, which the channels
 * of one test share.
 */
#include "net/tservice.h"

#include <gtest/gtest.h>

#include "channel_fixture.h"
#include "net/one_thread_synchronization_context.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/task.h"

namespace Keelson {
namespace {

using testing::LoopbackPeer;

class TServiceTest : public testing::ChannelFixture {};

// Writes through the pointer when the awaited task completes, so the target must outlive the
// coroutine.
keelson::engine::Task<void> StoreWhenDone(keelson::engine::Task<int> task, int* seen) {
  *seen = co_await task;
}

TEST_F(TServiceTest, BecomesTheMainThreadContext) {
  EXPECT_EQ(&keelson::engine::MainThread::Context(), &OneThreadSynchronizationContext::Instance());
  EXPECT_EQ(TService::Instance(), service);
}

TEST_F(TServiceTest, TaskContinuationsRunThroughTheDispatcher) {
  keelson::engine::TaskSource<int> source;
  int seen = 0;
  auto waiting = StoreWhenDone(source.GetTask(), &seen);
  // The result is set on another thread, and the join makes sure that has happened. The value
  // still reads 0 afterwards because the continuation is only posted; it runs in Update, on the
  // thread that calls it.
  std::thread([&] { source.SetResult(7); }).join();
  EXPECT_EQ(seen, 0);
  OneThreadSynchronizationContext::Instance().Update();
  EXPECT_EQ(seen, 7);
  EXPECT_TRUE(waiting.IsDone());
}

TEST_F(TServiceTest, RemoveDisposesALiveChannelOnceAndIgnoresOthers) {
  auto channel = NewChannel();
  int64_t id = channel->Id();
  EXPECT_NE(id, 0);
  EXPECT_EQ(service->ChannelCount(), 1u);
  // An id that belongs to no channel must leave the existing one alone.
  service->Remove(id + 1);
  EXPECT_EQ(service->ChannelCount(), 1u);
  service->Remove(id);
  EXPECT_EQ(service->ChannelCount(), 0u);
  EXPECT_EQ(channel->Id(), 0);
  EXPECT_EQ(service->MemoryStreamManager.PooledCount(), 1u);
  // The count of pooled streams staying at 1 shows that the second Remove did not give the
  // channel's stream back again.
  service->Remove(id);
  EXPECT_EQ(service->MemoryStreamManager.PooledCount(), 1u);
}

TEST_F(TServiceTest, MarkingARemovedIdIsHarmless) {
  auto channel = NewChannel();
  int64_t id = channel->Id();
  service->Remove(id);
  service->MarkNeedStartSend(id);
  service->MarkNeedStartSend(id);
  service->Update();
  EXPECT_TRUE(service->needStartSendChannel.empty());
}

TEST_F(TServiceTest, MarkingTwiceStartsOneSend) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  channel->Send({1, 2});
  // Send has already marked the channel, so this makes three marks for one send of 4 + 2 bytes.
  service->MarkNeedStartSend(channel->Id());
  service->MarkNeedStartSend(channel->Id());
  service->Update();
  EXPECT_EQ(sends, std::vector<int32_t>{6});
}

TEST_F(TServiceTest, ChannelsOfOneFrameAreAllServed) {
  LoopbackPeer a, b;
  auto first = NewChannel();
  auto second = NewChannel();
  Connect(*first, a);
  // Both channels report into codes, so it is emptied for the second connect to be seen on its
  // own.
  codes.clear();
  Connect(*second, b);
  a.Write(testing::Frame({1, 1}));
  b.Write(testing::Frame({2, 2}));
  first->Send({3, 3});
  second->Send({4, 4});
  PumpUntil([&] { return payloads.size() == 2 && a.Received().size() == 6 && b.Received().size() == 6; },
            "both echoes");
  EXPECT_EQ(sends.size(), 2u);
}

TEST_F(TServiceTest, DrainingWithoutTheServiceLeavesCompletionsQueued) {
  LoopbackPeer peer;
  auto channel = NewChannel();
  Connect(*channel, peer);
  peer.Write(testing::Frame({5, 5}));
  // Nothing is delivered while nobody drains; the next step delivers it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(payloads.empty());
  PumpUntil([&] { return payloads.size() == 1; }, "the payload");
}

}  // namespace
}  // namespace Keelson
