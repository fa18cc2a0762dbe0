/*
 * Checks what happens when a signal is raised: its listeners are called, the routine they answer
 * is run, and then the same is done for the once-listeners, which are removed afterwards. Tests
 * that care about frames raise the signal under a controller and step the engine. The others push
 * the routine from Invoke on a bare EnumeratorStack, whose Run goes to the end without passing
 * frames, so their entries stay at frame 0.
 */
#include "routines/coroutine_signal.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "routines_fixture.h"

namespace Keelson::testing {
namespace {

using Entries = std::vector<std::string>;
using Signal = CoroutineSignal<int>;

class CoroutineSignalTest : public RoutinesTest {
 protected:
  // A listener that notes its call and answers a routine that waits `frames` frames.
  Signal::SignalCallback Listener(const std::string& name, int frames = 1) {
    // Name and frame count are captured by value because the callback outlives this call. With 0
    // frames the list of yields is empty, so the routine ends in its first step.
    return Signal::MakeCallback([this, name, frames](const int& value) -> std::shared_ptr<Routine> {
      journal_.Note(name + "(" + std::to_string(value) + ")");
      return Steps(journal_, name + " routine", std::vector<YieldValue>(frames, nullptr));
    });
  }
  // Runs signal.Invoke(7) under a controller, noting when it has finished.
  std::shared_ptr<CoroutineController> Raise(Signal& signal) {
    return Start(
        Sequence("Raise", {[&signal] { return signal.Invoke(7); }}, [this] { journal_.Note("raised"); }));
  }

  Signal signal_;
};

// Both parts of a raise, listeners and once-listeners, cost one frame even when there is nothing
// to call, hence frame 2.
TEST_F(CoroutineSignalTest, SignalWithoutListenersTakesTwoFrames) {
  auto c = Raise(signal_);
  Frames(3);
  EXPECT_EQ(journal_.entries, (Entries{"raised@2"}));
  EXPECT_FALSE(c->IsRunning());
}

TEST_F(CoroutineSignalTest, OnceListenersRunAfterTheListenersRoutineAndAreThenRemoved) {
  signal_.AddListener(Listener("a"));
  signal_.AddOnce(Listener("once"));
  Raise(signal_);
  Frames(3);
  EXPECT_EQ(journal_.entries, (Entries{"a(7)@0", "a routine#0@0", "a routine end@1", "once(7)@1",
                                       "once routine#0@1", "once routine end@2", "raised@2"}));
  journal_.entries.clear();
  Raise(signal_);  // the listener remains, the once-listener is gone: one frame for the empty step
  Frames(4);
  EXPECT_EQ(journal_.entries, (Entries{"a(7)@3", "a routine#0@3", "a routine end@4", "raised@5"}));
}

// The lists refuse duplicates separately, so a callback held by both is called twice: once as a
// listener, once as a once-listener.
TEST_F(CoroutineSignalTest, EachListOfListenersHoldsACallbackOnce) {
  auto twice = Listener("x", 0);
  signal_.AddListener(twice);
  signal_.AddListener(twice);
  signal_.AddOnce(twice);
  signal_.AddOnce(twice);
  auto invoke = signal_.Invoke(1);
  EnumeratorStack stack;
  stack.Push(invoke);
  stack.Run();
  EXPECT_EQ(journal_.entries, (Entries{"x(1)@0", "x routine end@0", "x(1)@0", "x routine end@0"}));
}

// The routine that first answers is created but never started, so it leaves no entry.
TEST_F(CoroutineSignalTest, AllListenersAreCalledButOnlyTheLastOnesRoutineRuns) {
  signal_.AddListener(Listener("first"));
  signal_.AddListener(Listener("second"));
  Raise(signal_);
  Frames(3);
  EXPECT_EQ(journal_.entries,
            (Entries{"first(7)@0", "second(7)@0", "second routine#0@0", "second routine end@1", "raised@2"}));
}

TEST_F(CoroutineSignalTest, RemovingTakesAListenerOutAndAStrangerChangesNothing) {
  auto kept = Listener("kept", 0);
  auto removed = Listener("removed", 0);
  signal_.AddListener(kept);
  signal_.AddListener(removed);
  signal_.RemovelListener(Listener("kept", 0));  // same code, another callback
  signal_.RemovelListener(removed);
  signal_.RemovelListener(nullptr);
  EnumeratorStack stack;
  stack.Push(signal_.Invoke(1));
  stack.Run();
  EXPECT_EQ(journal_.entries, (Entries{"kept(1)@0", "kept routine end@0"}));
}

TEST_F(CoroutineSignalTest, OnceListenerAddedWhileTheOnceListenersRunIsRemovedUncalled) {
  // Added while the once-listeners are being run, it is cleared together with them, so the second
  // Invoke does not find it either.
  auto late = Listener("late", 0);
  signal_.AddOnce(Signal::MakeCallback([&](const int&) -> std::shared_ptr<Routine> {
    signal_.AddOnce(late);
    return nullptr;
  }));
  EnumeratorStack stack;
  stack.Push(signal_.Invoke(1));
  stack.Run();
  stack.Push(signal_.Invoke(2));
  stack.Run();
  EXPECT_TRUE(journal_.entries.empty());
}

TEST_F(CoroutineSignalTest, CloneCopiesTheListsAndThenGoesItsOwnWay) {
  signal_.AddListener(Listener("shared", 0));
  auto clone = signal_.Clone();
  clone.AddListener(Listener("clone only", 0));
  signal_.RemoveAllListeners();
  EnumeratorStack stack;
  stack.Push(signal_.Invoke(1));
  // The stack runs its top first, so the clone's invoke comes before the original's, which has no
  // listeners left and notes nothing.
  stack.Push(clone.Invoke(2));
  stack.Run();
  EXPECT_EQ(journal_.entries, (Entries{"shared(2)@0", "clone only(2)@0", "clone only routine end@0"}));
}

TEST_F(CoroutineSignalTest, PendingInvokeOutlivesItsSignal) {
  std::shared_ptr<Routine> invoke;
  {
    Signal signal;
    signal.AddOnce(Listener("once", 0));
    // Invoke runs nothing by itself; the listener is called only in Run, after the signal is gone,
    // so the routine must hold the lists it needs.
    invoke = signal.Invoke(3);
  }
  EnumeratorStack stack;
  stack.Push(invoke);
  stack.Run();
  EXPECT_EQ(journal_.entries, (Entries{"once(3)@0", "once routine end@0"}));
}

// On a bare stack the exception leaves Run and reaches the caller.
TEST_F(CoroutineSignalTest, FailingListenerReachesTheRoutineThatRaisedIt) {
  signal_.AddListener(
      Signal::MakeCallback([](const int&) -> std::shared_ptr<Routine> { throw std::runtime_error("deaf"); }));
  EnumeratorStack stack;
  stack.Push(signal_.Invoke(1));
  EXPECT_THROW(stack.Run(), std::runtime_error);
}

}  // namespace
}  // namespace Keelson::testing
