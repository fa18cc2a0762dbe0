/*
 * Drives coroutine tasks and main-thread work through the engine fixture. Completing a task or
 * posting from a worker queues the follow-up work, and Frames then runs it on the test's thread,
 * so several tests first check that nothing has happened and then step a frame. The tests also
 * follow failures to an awaiter or to the log, and use destructor probes to see when a suspended
 * coroutine is freed. The last test swaps in a context that runs main-thread posts inline, to
 * check what happens to work already queued.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "platform/engine/main_thread.h"
#include "platform/engine/task.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

using TaskTest = keelson::testing::EngineTest;

// The thread id is written after the await, so it names the thread that continued the coroutine,
// not the one that started it.
Task<int> AddOne(Task<int> input, std::thread::id* resumedOn) {
  const int value = co_await input;
  *resumedOn = std::this_thread::get_id();
  co_return value + 1;
}

Task<void> Fails() {
  // The co_await also makes this a coroutine, so the throw is kept in the returned task. Without
  // it, the exception would leave the call itself.
  co_await Task<void>::FromResult();
  throw std::runtime_error("the hull leaks");
}

TEST_F(TaskTest, ContinuationCompletedOnAnotherThreadResumesOnTheMainThread) {
  TaskSource<int> source;
  std::thread::id resumedOn;
  Task<int> result = AddOne(source.GetTask(), &resumedOn);
  std::thread worker([&] { source.SetResult(41); });
  // Joining first means SetResult has surely finished, so a task that is still not done shows that
  // the continuation waits for a frame.
  worker.join();
  EXPECT_FALSE(result.IsDone());  // posted, not yet run
  Frames(1);
  ASSERT_TRUE(result.IsDone());
  EXPECT_EQ(result.Result(), 42);
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(TaskTest, FailurePropagatesToTheAwaiter) {
  // The lambda captures nothing because the closure dies at the end of this statement, while the
  // coroutine may still be suspended.
  auto awaiting = []() -> Task<std::string> {
    try {
      co_await Fails();
    } catch (const std::runtime_error& e) {
      co_return std::string("caught: ") + e.what();
    }
    co_return std::string("not caught");
  }();
  Frames(2);
  ASSERT_TRUE(awaiting.IsDone());
  EXPECT_EQ(awaiting.Result(), "caught: the hull leaks");
  // A failure that an awaiter received must not be logged as unhandled as well.
  EXPECT_TRUE(log_.Texts(LogType::Exception).empty());
}

TEST_F(TaskTest, FireAndForgetFailureIsReportedAsUnhandled) {
  Fails();  // dropped at once
  Frames(1);
  const auto errors = log_.Texts(LogType::Exception);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Unhandled failure in a task: the hull leaks");
}

TEST_F(TaskTest, ResultOfARunningTaskIsAnErrorAndSourcesCompleteOnce) {
  TaskSource<int> source;
  auto task = source.GetTask();
  EXPECT_THROW(task.Result(), std::logic_error);
  source.SetResult(1);
  // The first completion wins. TrySetResult refuses by returning false, SetException refuses by
  // throwing, and the task still holds 1.
  EXPECT_FALSE(source.TrySetResult(2));
  EXPECT_THROW(source.SetException(std::make_exception_ptr(std::runtime_error("late"))), std::logic_error);
  EXPECT_EQ(task.Result(), 1);
}

TEST_F(TaskTest, OnDoneRunsOnTheMainThreadEvenWhenAlreadyDone) {
  int calls = 0;
  Task<int>::FromResult(3).OnDone([&] { ++calls; });
  // Zero calls here shows that the callback was queued and not run inside OnDone, although the
  // task was complete from the start.
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(TaskTest, AbandonedTaskFreesItsWaitersWithoutResumingThem) {
  struct Probe {
    // The probe is a local of the coroutine, so its destructor shows that the suspended frame was
    // destroyed.
    ~Probe() { *destroyed = true; }
    bool* destroyed;
  };
  bool destroyed = false;
  bool resumed = false;
  {
    TaskSource<void> source;
    // State comes in as parameters, which the coroutine frame copies. Captures would dangle, since
    // the closure is a temporary. The pointers refer to locals outside the block, which outlive
    // the frame.
    [](Task<void> t, bool* destroyed, bool* resumed) -> Task<void> {
      Probe probe{destroyed};
      co_await t;
      *resumed = true;
    }(source.GetTask(), &destroyed, &resumed);
  }  // the only source goes away
  Frames(1);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, ACoroutineWaitingForWhatItOwnsIsFreedWhenTheEngineEnds) {
  struct Probe {
    ~Probe() { *destroyed = true; }
    bool* destroyed;
  };
  bool destroyed = false;
  // The coroutine holds the only source of the task it waits for, as a pending load does.
  [](bool* destroyed) -> Task<void> {
    Probe probe{destroyed};
    // The frame owns the source, and the frame is what waits for that source's task. Nothing
    // outside can complete it or let it go, so it stays suspended until the engine ends.
    TaskSource<void> source;
    co_await source.GetTask();
  }(&destroyed);
  Frames(2);
  EXPECT_FALSE(destroyed);
  engine_.reset();
  EXPECT_TRUE(destroyed);
}

TEST_F(TaskTest, WorkPostedFromAnotherThreadRunsInTheNextFrameInOrder) {
  std::vector<int> order;
  std::thread worker([&] {
    // The index is captured by value because the loop has ended by the time the work runs.
    for (int i = 0; i < 3; ++i) MainThread::Post([&order, i] { order.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(order.empty());
  Frames(1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  bool workerIsMain = true;
  std::thread([&] { workerIsMain = MainThread::IsCurrent(); }).join();
  EXPECT_FALSE(workerIsMain);
  EXPECT_TRUE(MainThread::IsCurrent());
}

}  // namespace
}  // namespace keelson::engine

namespace keelson::engine {
namespace {

// Runs posted work at once when posted from the main thread, as the network dispatcher does.
class InlineContext final : public SynchronizationContext {
 public:
  // On the main thread, work runs nested inside the caller's Post. From other threads it waits in
  // the queue until Drain.
  void Post(std::function<void()> work) override {
    if (MainThread::IsCurrent()) {
      work();
    } else {
      queued_.Post(std::move(work));
    }
  }
  void Drain() override { queued_.Drain(); }

 private:
  QueueSynchronizationContext queued_;
};

TEST_F(TaskTest, WorkQueuedBeforeAContextChangeRunsFirstAndNeverInline) {
  std::vector<std::string> order;
  MainThread::Post([&] { order.push_back("old"); });
  // "old" is still waiting in the previous context. Handing it to the new context's Post from this
  // thread would run it at once, which the next check rules out.
  MainThread::SetContext(std::make_shared<InlineContext>());
  EXPECT_TRUE(order.empty());  // not run nested inside SetContext
  // Posted from a worker so that it is queued. From the main thread, InlineContext would run it
  // before "old".
  std::thread([&] { MainThread::Post([&] { order.push_back("new"); }); }).join();
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"old", "new"}));
}

}  // namespace
}  // namespace keelson::engine
