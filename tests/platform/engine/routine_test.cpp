/*
 * Tests when a component's routines are resumed, by noting the frame number at each step. Most
 * tests start a Sequence on the fixture's host, run some frames and compare the recorded numbers.
 * The first step runs inside StartRoutine, before any frame, and is recorded as 0; the first frame
 * that then runs is also number 0, so a one-frame wait ends in frame 1. What ends a wait is the
 * yielded value: null, a time, a polled condition, an operation or another routine.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/routine.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

using RoutineTest = keelson::testing::EngineTest;

// Yields the given values one per resumption, recording the frame of each resumption.
std::shared_ptr<Routine> Sequence(std::vector<YieldValue> values, std::vector<int64_t>* resumedAt,
                                  std::string name = "Sequence") {
  // The lambda copies this counter and, being mutable, keeps its own between resumptions. A list
  // of n values is therefore resumed n + 1 times: the last call is recorded too, then returns
  // false to end the routine.
  size_t next = 0;
  return MakeRoutine(std::move(name), [values = std::move(values), next, resumedAt](YieldValue& current) mutable {
    resumedAt->push_back(Time::FrameCount());
    if (next == values.size()) return false;
    current = values[next++];
    return true;
  });
}

struct Host : Component {};

// A wait that the test releases by hand, by clearing the flag between frames.
class Flag final : public CustomWait {
 public:
  bool KeepWaiting() override { return waiting; }
  bool waiting = true;
};

class Operation final : public AsyncOperation {
 public:
  bool IsDone() const override { return done; }
  float Progress() const override { return done ? 1.f : 0.f; }
  bool done = false;
};

// The host is made in a member initialiser, so the engine must be ready once the base fixture's
// constructor has finished.
class RoutineTestWithHost : public RoutineTest {
 protected:
  Host& host_ = SceneObject::Create("host").AddComponent<Host>();
  std::vector<int64_t> resumed_;
};

TEST_F(RoutineTestWithHost, FirstStepRunsAtOnceAndNullWaitsAFrame) {
  auto handle = host_.StartRoutine(Sequence({nullptr, nullptr}, &resumed_));
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0}));
  // Runs frames 0, 1 and 2. Frame 0 is the one the routine started in, so the two null waits end
  // in frames 1 and 2.
  Frames(3);
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_FALSE(handle->IsRunning());
}

TEST_F(RoutineTestWithHost, AnyOtherValueWaitsAFrame) {
  // A wait type of the test's own, which the runner has no special rule for.
  struct Plain : BuiltinWait {};
  host_.StartRoutine(Sequence({std::make_shared<Plain>()}, &resumed_));
  Frames(2);
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0, 1}));
}

TEST_F(RoutineTestWithHost, SecondsWaitCountsGameTime) {
  host_.StartRoutine(Sequence({std::make_shared<WaitForSeconds>(0.06)}, &resumed_));
  Frames(6);  // 1/60 s a frame: the frame whose game time is 4/60 is the first past 0.06 s
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0, 3}));
}

TEST_F(RoutineTestWithHost, CustomWaitIsPolledUntilItLetsGo) {
  auto flag = std::make_shared<Flag>();
  host_.StartRoutine(Sequence({flag}, &resumed_));
  Frames(3);
  EXPECT_EQ(resumed_.size(), 1u);
  flag->waiting = false;
  Frames(1);
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0, 3}));
}

TEST_F(RoutineTestWithHost, AsyncOperationWaitsUntilDone) {
  auto operation = std::make_shared<Operation>();
  host_.StartRoutine(Sequence({operation}, &resumed_));
  Frames(2);
  // Frames 0 and 1 have passed with the operation unfinished, so the next one, frame 2, is the
  // first to find it done.
  operation->done = true;
  Frames(1);
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0, 2}));
}

TEST_F(RoutineTestWithHost, RoutineHandleWaitsForThatRoutine) {
  std::vector<int64_t> other;
  auto first = host_.StartRoutine(Sequence({nullptr, nullptr}, &other));
  host_.StartRoutine(Sequence({first}, &resumed_));
  Frames(4);
  EXPECT_EQ(other, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0, 2}));  // in the frame the awaited routine ended
}

TEST_F(RoutineTestWithHost, YieldedRoutineRunsNestedAndItsParentGoesOnWhenItEnds) {
  std::vector<int64_t> child;
  // The parent yields a routine that was never started itself; yielding it is what starts it,
  // under the parent.
  host_.StartRoutine(Sequence({Sequence({nullptr}, &child, "Child")}, &resumed_));
  EXPECT_EQ(child, (std::vector<int64_t>{0}));  // started at once
  Frames(2);
  EXPECT_EQ(child, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0, 1}));  // same frame as the child's end
}

TEST_F(RoutineTestWithHost, StopByHandleAndStopAll) {
  std::vector<int64_t> other;
  auto handle = host_.StartRoutine(Sequence({nullptr, nullptr, nullptr}, &resumed_));
  host_.StartRoutine(Sequence({nullptr, nullptr, nullptr}, &other));
  host_.StopRoutine(handle);
  EXPECT_FALSE(handle->IsRunning());
  Frames(2);
  host_.StopAllRoutines();
  Frames(2);
  // The stopped routine has its first step and nothing more. The other also ran in frame 1, then
  // StopAllRoutines cut it off with yields left.
  EXPECT_EQ(resumed_, (std::vector<int64_t>{0}));
  EXPECT_EQ(other, (std::vector<int64_t>{0, 1}));
}

// Destroying the component and deactivating the object are two separate ways to end a routine, so
// each is tried on its own host. Neither routine gets past its first step, and an inactive object
// refuses new ones.
TEST_F(RoutineTestWithHost, RoutinesEndWithTheirComponentOrItsObjectsActivity) {
  std::vector<int64_t> other;
  auto& second = SceneObject::Create("second").AddComponent<Host>();
  auto onHost = host_.StartRoutine(Sequence({nullptr, nullptr}, &resumed_));
  auto onSecond = second.StartRoutine(Sequence({nullptr, nullptr}, &other));
  host_.Destroy();
  second.Owner().SetActive(false);
  Frames(2);
  EXPECT_EQ(resumed_.size(), 1u);
  EXPECT_EQ(other.size(), 1u);
  EXPECT_FALSE(onHost->IsRunning());
  EXPECT_FALSE(onSecond->IsRunning());
  EXPECT_THROW(second.StartRoutine(Sequence({}, &other)), std::runtime_error);
}

TEST_F(RoutineTestWithHost, ThrowingRoutineEndsAndIsLogged) {
  int steps = 0;
  auto handle = host_.StartRoutine(MakeRoutine("Faulty", [&](YieldValue&) {
    // Step 1 runs inside StartRoutine and step 2 in frame 1, where it throws. The exception must
    // not escape from the frame, and the third frame must not resume the routine.
    if (++steps == 2) throw std::runtime_error("rigging snapped");
    return true;
  }));
  Frames(3);
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(handle->IsRunning());
  const auto errors = log_.Texts(LogType::Exception);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Routine Faulty failed: rigging snapped");
}

}  // namespace
}  // namespace keelson::engine
