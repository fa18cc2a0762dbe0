/*
 * Checks when posted actions run: at once on the main thread, and inside a later Update when they
 * come from another thread. The tests share the one Instance, so each must leave its queue empty
 * for the next. Most use a worker that posts and is joined before Update is called.
 */
#include "net/one_thread_synchronization_context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Keelson {
namespace {

TEST(OneThreadSynchronizationContext, PostOnTheMainThreadRunsAtOnce) {
  auto& context = OneThreadSynchronizationContext::Instance();
  bool ran = false;
  context.Post([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// Joining first makes the unlocked vector safe to read, and finding it still empty proves that
// nothing ran on the worker.
TEST(OneThreadSynchronizationContext, PostsFromAnotherThreadRunOnTheNextUpdateInOrder) {
  auto& context = OneThreadSynchronizationContext::Instance();
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) context.Post([&order, i] { order.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(order.empty());
  context.Update();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

// The throwing action is used up, so the second Update does not throw again and goes on with 3.
TEST(OneThreadSynchronizationContext, AThrowingActionEndsTheDrainAndTheRestRunNextTime) {
  auto& context = OneThreadSynchronizationContext::Instance();
  std::vector<int> ran;
  std::thread worker([&] {
    context.Post([&] { ran.push_back(1); });
    context.Post([] { throw std::runtime_error("callback failed"); });
    context.Post([&] { ran.push_back(3); });
  });
  worker.join();
  EXPECT_THROW(context.Update(), std::runtime_error);
  EXPECT_EQ(ran, std::vector<int>{1});
  context.Update();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

// The inner Update runs the second action; the outer one must then find the queue empty and not
// run it twice.
TEST(OneThreadSynchronizationContext, NestedUpdateFromInsideAnActionIsSafe) {
  auto& context = OneThreadSynchronizationContext::Instance();
  std::vector<int> ran;
  std::thread worker([&] {
    context.Post([&] {
      ran.push_back(1);
      context.Update();
    });
    context.Post([&] { ran.push_back(2); });
  });
  worker.join();
  context.Update();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// A lost wake-up would leave the wait to its hour-long time-out (and the test to its time limit).
TEST(OneThreadSynchronizationContext, WaitForWorkWakesOnEveryPostFromAnotherThread) {
  auto& context = OneThreadSynchronizationContext::Instance();
  int ran = 0;
  for (int round = 0; round < 200; ++round) {
    std::thread worker([&] { context.Post([&] { ++ran; }); });
    // The post may land before, during or after the start of the wait, and each case must end it.
    // Checking ran again covers a wait that returns early. Joining only after the loop keeps the
    // worker racing with the wait.
    while (ran == round) {
      context.WaitForWork(std::chrono::hours(1));
      context.Update();
    }
    worker.join();
  }
  EXPECT_EQ(ran, 200);
}

}  // namespace
}  // namespace Keelson
