/*
 * Runs routines under a controller on a headless engine and compares a journal of what ran in
 * which frame. Steps and Sequence build routines from lists of yields; Start hands one to a new
 * controller, which runs its first step at once, and Frames moves the engine on. Entries read
 * "name#step@frame" or "name end@frame". Frames(n) begins by finishing the current frame, so after
 * a Start in frame 0, Frames(2) also covers the resumption in frame 1. The cases cover nesting,
 * the limit on pops per frame, stopping and restarting from outside and inside, failures and
 * ownership.
 */
#include "routines/coroutine_controller.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/engine_log.h"
#include "routines/break_zero_frame.h"
#include "routines/wait_for_loading_done.h"
#include "routines_fixture.h"

namespace Keelson::testing {
namespace {

using keelson::engine::CustomWait;
using keelson::engine::LogType;
using Entries = std::vector<std::string>;
using CoroutineControllerTest = RoutinesTest;

// The test keeps its own pointer to the wait and clears the field to let the routine go on, so the
// moment of resumption is under its control.
class Flag final : public CustomWait {
 public:
  bool KeepWaiting() override { return waiting; }
  bool waiting = true;
};

std::string RoutineName(int i) {
  std::string name = "r";
  name += std::to_string(i);
  return name;
}

// Routine i yields routine i+1; the innermost finishes at once. Each notes its end.
std::shared_ptr<Routine> Chain(Journal& journal, int depth, std::shared_ptr<Routine> innermost = nullptr) {
  // Built from the inside out: for depth 3, r3 comes first, then r2 yielding r3, then r1 yielding
  // r2. A given innermost routine takes the place of the deepest one, so the depth stays the same.
  std::shared_ptr<Routine> routine = innermost ? innermost : Steps(journal, RoutineName(depth), {});
  for (int i = depth - 1; i >= 1; --i) routine = Steps(journal, RoutineName(i), {routine});
  return routine;
}

int CountEntries(const Entries& entries, const std::string& suffix) {
  int n = 0;
  for (const auto& e : entries) n += e.ends_with(suffix) ? 1 : 0;
  return n;
}

// The null yielded by inner is the only wait. When it is over in frame 1, inner ends and outer
// resumes in that same frame.
TEST_F(CoroutineControllerTest, ChildStartsInTheFrameItWasYieldedAndTheParentGoesOnWhenItEnds) {
  auto c = Start(Steps(journal_, "outer", {Steps(journal_, "inner", {nullptr})}));
  EXPECT_TRUE(c->IsRunning());
  Frames(2);
  EXPECT_EQ(journal_.entries, (Entries{"outer#0@0", "inner#0@0", "inner end@1", "outer end@1"}));
  EXPECT_FALSE(c->IsRunning());
}

// In a chain of 31, r31 down to r2 end in frame 0, which makes 30 pops. That uses up the frame, so
// r1 has to wait for frame 1 although nothing holds it back.
TEST_F(CoroutineControllerTest, ThirtyPopsInARowEndTheFrame) {
  auto c = Start(Chain(journal_, 31));
  EXPECT_EQ(CountEntries(journal_.entries, " end@0"), 30);
  EXPECT_EQ(journal_.entries.back(), "r2 end@0");
  EXPECT_TRUE(c->IsRunning());
  Frames(2);
  EXPECT_EQ(journal_.entries.back(), "r1 end@1");
  EXPECT_EQ(CountEntries(journal_.entries, " end@1"), 1);
  EXPECT_FALSE(c->IsRunning());
}

// One level fewer than above: the 30th pop is r1 itself, so the stack is empty within Start and no
// frame is needed.
TEST_F(CoroutineControllerTest, ChainOfThirtyEndsInItsFirstStepAndLeavesTheControllerIdle) {
  auto c = Start(Chain(journal_, 30));
  EXPECT_EQ(journal_.entries.back(), "r1 end@0");
  EXPECT_FALSE(c->IsRunning());
  EXPECT_EQ(c->PrintStack(","), "");
}

// Only pops in direct succession count towards the limit. Here the parent yields a new child after
// each pop, which breaks the row, so 100 children pass in frame 0 and step 100, the null, is the
// first wait.
TEST_F(CoroutineControllerTest, ChildrenThatFinishAtOnceNeverReachTheCap) {
  std::vector<YieldValue> children;
  for (int i = 0; i < 100; ++i) children.push_back(Sequence("Instant", {}));
  children.push_back(nullptr);
  auto c = Start(Steps(journal_, "loop", children));
  EXPECT_EQ(journal_.entries.back(), "loop#100@0");  // all 100 children in the first frame
  Frames(2);
  EXPECT_EQ(journal_.entries.back(), "loop end@1");
  EXPECT_FALSE(c->IsRunning());
}

// The break abandons the rest of breaker, so neither its second yield nor its end is noted, and
// outer takes its step 1 still in frame 0.
TEST_F(CoroutineControllerTest, BreakDropsItsRoutineAndTheParentGoesOnInTheSameFrame) {
  auto breaker = Steps(journal_, "breaker", {std::make_shared<BreakZeroFrame>(), nullptr});
  auto c = Start(Steps(journal_, "outer", {breaker, nullptr}));
  EXPECT_EQ(journal_.entries, (Entries{"outer#0@0", "breaker#0@0", "outer#1@0"}));
  Frames(3);
  EXPECT_EQ(journal_.entries.back(), "outer end@1");
  EXPECT_EQ(CountEntries(journal_.entries, "breaker end@1"), 0);
}

TEST_F(CoroutineControllerTest, CustomWaitGoesToTheEngineAlthoughItIsAnIterator) {
  auto flag = std::make_shared<Flag>();
  auto c = Start(Steps(journal_, "Waiter", {flag}));
  Frames(3);
  EXPECT_EQ(c->PrintStack(","), "Waiter");  // not pushed as a child
  EXPECT_EQ(journal_.entries.size(), 1u);
  // Three frames have passed, so the next Frames(1) runs frame 3, where the engine asks
  // KeepWaiting again and resumes the routine.
  flag->waiting = false;
  Frames(1);
  EXPECT_EQ(journal_.entries.back(), "Waiter end@3");
  EXPECT_FALSE(c->IsRunning());
}

TEST_F(CoroutineControllerTest, WaitForLoadingDoneWaitsUntilStopped) {
  auto c = Start(Steps(journal_, "Loader", {std::make_shared<WaitForLoadingDone>()}));
  Frames(10);
  EXPECT_TRUE(c->IsRunning());
  EXPECT_EQ(journal_.entries, (Entries{"Loader#0@0"}));
  c->Stop();
  EXPECT_FALSE(c->IsRunning());
  Frames(3);
  EXPECT_EQ(journal_.entries, (Entries{"Loader#0@0"}));
}

// Had the second routine been accepted, its empty list of steps would have noted "second end@0" at
// once.
TEST_F(CoroutineControllerTest, StartWhileRunningIsIgnored) {
  auto c = Start(Steps(journal_, "first", {nullptr}));
  c->StartCoroutine(host_, Steps(journal_, "second", {}));
  Frames(2);
  EXPECT_EQ(journal_.entries, (Entries{"first#0@0", "first end@1"}));
}

TEST_F(CoroutineControllerTest, RestartAfterTheEndOrAStopRunsFromACleanStack) {
  auto c = Start(Steps(journal_, "first", {nullptr}));
  Frames(2);
  ASSERT_FALSE(c->IsRunning());
  // The ten-second wait makes sure that Stop meets a routine in mid-wait. The third routine then
  // starts in the same frame 2, with nothing of the second left on the stack.
  c->StartCoroutine(host_,
                    Steps(journal_, "second", {std::make_shared<keelson::engine::WaitForSeconds>(10.0)}));
  EXPECT_EQ(c->PrintStack(","), "second");
  c->Stop();  // leaves a stop request on the stack
  c->StartCoroutine(host_, Steps(journal_, "third", {nullptr}));
  Frames(2);
  EXPECT_EQ(journal_.entries,
            (Entries{"first#0@0", "first end@1", "second#0@2", "third#0@2", "third end@3"}));
}

TEST_F(CoroutineControllerTest, StopFromInsideDiscardsTheFollowingYield) {
  struct Case {
    const char* what;
    size_t stopAtStep;
    Entries entries;
  };
  const Case cases[] = {
      {"in the first step", 0, {"step0@0"}},
      {"in a later frame", 1, {"step0@0", "step1@1"}},
  };
  for (const auto& k : cases) {
    // A new engine for each case starts the frame count at 0 again, so the expected entries can
    // name fixed frames.
    auto& host = FreshEngine();
    Journal journal;
    auto c = std::make_shared<CoroutineController>();
    std::vector<std::function<YieldValue()>> steps;
    // The index is captured by value because the steps run after the loop has ended.
    for (size_t i = 0; i < 3; ++i)
      steps.push_back([&, i] {
        journal.Note("step" + std::to_string(i));
        if (i == k.stopAtStep) c->Stop();
        return nullptr;
      });
    c->StartCoroutine(host, Sequence("Stopper", steps, [&] { journal.Note("end"); }));
    Frames(1);
    // Frames(1) only finishes frame 0. A stop in step 0 has taken effect by then, while a stop in
    // step 1 is still to come in frame 1.
    EXPECT_EQ(c->IsRunning(), k.stopAtStep > 0) << k.what;
    Frames(4);
    EXPECT_FALSE(c->IsRunning()) << k.what;
    EXPECT_EQ(journal.entries, k.entries) << k.what;
    EXPECT_EQ(c->PrintStack(","), "") << k.what;
  }
}

TEST_F(CoroutineControllerTest, AfterAStopFromInsideParentsRunUpToTheirNextYield) {
  // Declared before the child because its callback captures the variable by reference. The child
  // waits one frame first, so Stop is called in frame 1, when Start has returned and c is set.
  std::shared_ptr<CoroutineController> c;
  auto child = Sequence("Child", {[] { return nullptr; }}, [&] { c->Stop(); });
  auto parent = Steps(journal_, "parent", {child, nullptr, nullptr});
  c = Start(Steps(journal_, "root", {parent, nullptr}));
  Frames(4);
  // In frame 1 the child stops the controller and ends. The parent still runs to its next yield,
  // noted as parent#1, but that yield is discarded, so neither parent#2 nor root#1 follows.
  EXPECT_EQ(journal_.entries, (Entries{"root#0@0", "parent#0@0", "parent#1@1"}));
  EXPECT_FALSE(c->IsRunning());
}

TEST_F(CoroutineControllerTest, StopFromInsideTheFirstStepAlsoEndsTheEngineRoutine) {
  // 30 pops end the frame after the stop; the stopped engine routine must not come back for r1.
  auto c = std::make_shared<CoroutineController>();
  // The controller is created beforehand, not through Start, because Stop is called while
  // StartCoroutine is still running. Stopper stands in for r31, so the 30 pops are Stopper and r30
  // down to r2.
  c->StartCoroutine(host_, Chain(journal_, 31, Sequence("Stopper", {}, [&] { c->Stop(); })));
  EXPECT_EQ(journal_.entries.back(), "r2 end@0");
  EXPECT_FALSE(c->IsRunning());
  Frames(3);
  EXPECT_EQ(journal_.entries.back(), "r2 end@0");
}

TEST_F(CoroutineControllerTest, StopAndStartFromInsideHandsTheControllerToTheNewRoutine) {
  // Both variants must give the same entries: the restart in frame 1 runs the first step of fresh
  // at once, and its two nulls put the end in frame 3. An entry "restarter resumed" or "old#2"
  // would mean that the replaced stack was still being run.
  const Entries fresh{"old#0@0", "old#1@1", "restart@1", "fresh#0@1", "fresh#1@2", "fresh end@3"};
  for (const bool restarterFinishes : {false, true}) {
    auto& host = FreshEngine();
    Journal journal;
    auto c = std::make_shared<CoroutineController>();
    auto restart = [&] {
      journal.Note("restart");
      c->Stop();
      c->StartCoroutine(host, Steps(journal, "fresh", {nullptr, nullptr}));
    };
    std::vector<std::function<YieldValue()>> steps;
    // The restart happens either inside a step, whose yield must then be dropped, or in the
    // closing callback, when the restarter has no steps and is about to be popped.
    if (!restarterFinishes)
      steps.push_back([&] {
        restart();
        return nullptr;
      });
    auto restarter = Sequence("Restarter", steps, [&] {
      if (restarterFinishes)
        restart();
      else
        journal.Note("restarter resumed");
    });
    // Only the stack holds these routines: the restart frees them while the restarter runs.
    c->StartCoroutine(host, Steps(journal, "old", {nullptr, std::move(restarter), nullptr}));
    // Covers frames 0 to 2, so fresh is still waiting for its end in frame 3.
    Frames(3);
    EXPECT_TRUE(c->IsRunning()) << restarterFinishes;
    EXPECT_EQ(c->PrintStack(","), "fresh") << restarterFinishes;
    Frames(2);
    EXPECT_EQ(journal.entries, fresh) << restarterFinishes;
    EXPECT_FALSE(c->IsRunning()) << restarterFinishes;
  }
}

TEST_F(CoroutineControllerTest, CurrentExecutingIsSetOnlyDuringItsOwnSteps) {
  auto a = std::make_shared<CoroutineController>();
  auto b = std::make_shared<CoroutineController>();
  std::vector<bool> seen;
  auto inB = Sequence(
      "InB", {[&] {
        seen = {b->IsExecuting(), a->IsExecuting(), CoroutineController::CurrentExecuting() == b.get()};
        return nullptr;
      }});
  // Controller a is in the middle of its step when it starts b, so the two executions nest. During
  // b's step only b counts as executing.
  a->StartCoroutine(host_, Sequence("InA", {[&]() -> YieldValue {
                                      EXPECT_TRUE(a->IsExecuting());
                                      b->StartCoroutine(host_, inB);
                                      // Not restored to the outer controller once the inner one has stepped.
                                      EXPECT_EQ(CoroutineController::CurrentExecuting(), nullptr);
                                      return nullptr;
                                    }}));
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(CoroutineController::CurrentExecuting(), nullptr);
  EXPECT_FALSE(a->IsExecuting());
  EXPECT_TRUE(a->IsRunning());
}

// The exception does not leave Start: it goes to the log, and the controller keeps its stack and
// its place as the current one. A new routine is therefore ignored until Stop is called.
TEST_F(CoroutineControllerTest, FailingRoutineIsLoggedAndLeavesTheControllerRunningUntilStopped) {
  auto c = Start(Sequence("Thrower", {[]() -> YieldValue { throw std::runtime_error("boom"); }}));
  const auto errors = log_.Texts(LogType::Exception);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
  EXPECT_TRUE(c->IsRunning());
  EXPECT_EQ(CoroutineController::CurrentExecuting(), c.get());
  EXPECT_EQ(c->PrintStack(","), "Thrower");

  c->StartCoroutine(host_, Steps(journal_, "ignored", {}));
  EXPECT_TRUE(journal_.entries.empty());
  c->Stop();
  c->StartCoroutine(host_, Steps(journal_, "after", {}));
  EXPECT_EQ(journal_.entries, (Entries{"after end@0"}));
  EXPECT_EQ(CoroutineController::CurrentExecuting(), nullptr);
}

// A failed controller is still the current one, so destroying it has to clear that pointer.
TEST_F(CoroutineControllerTest, FailingControllerDroppedLeavesNoCurrentExecuting) {
  auto c = Start(Sequence("Thrower", {[]() -> YieldValue { throw std::runtime_error("boom"); }}));
  ASSERT_EQ(CoroutineController::CurrentExecuting(), c.get());
  c.reset();
  EXPECT_EQ(CoroutineController::CurrentExecuting(), nullptr);
}

TEST_F(CoroutineControllerTest, DroppedControllerKeepsRunningUntilItsRoutineEnds) {
  // The shared pointer returned by Start dies with this statement. What keeps the controller alive
  // is the running routine, which lets go of it when it ends in frame 2.
  std::weak_ptr<CoroutineController> weak = Start(Steps(journal_, "orphan", {nullptr, nullptr}));
  EXPECT_FALSE(weak.expired());
  Frames(3);
  EXPECT_EQ(journal_.entries, (Entries{"orphan#0@0", "orphan#1@1", "orphan end@2"}));
  EXPECT_TRUE(weak.expired());
}

TEST_F(CoroutineControllerTest, InactiveHostIsRefusedAndTheControllerStaysIdle) {
  host_.Owner().SetActive(false);
  auto c = std::make_shared<CoroutineController>();
  EXPECT_THROW(c->StartCoroutine(host_, Steps(journal_, "never", {})), std::runtime_error);
  EXPECT_FALSE(c->IsRunning());
  host_.Owner().SetActive(true);
  c->StartCoroutine(host_, Steps(journal_, "later", {}));
  EXPECT_EQ(journal_.entries, (Entries{"later end@0"}));
}

// A running controller shares in its own ownership, as the dropped controller above shows. One
// that lives on the stack has no owner to share with, so the start is refused before any step
// runs.
TEST_F(CoroutineControllerTest, ControllerNotOwnedBySharedPtrIsRefused) {
  CoroutineController c;
  EXPECT_THROW(c.StartCoroutine(host_, Steps(journal_, "never", {})), std::logic_error);
  EXPECT_FALSE(c.IsRunning());
}

TEST_F(CoroutineControllerTest, PrintStackListsTheInnerRoutineFirst) {
  auto c = Start(Steps(journal_, "Outer", {Steps(journal_, "Inner", {nullptr})}));
  EXPECT_EQ(c->PrintStack(","), "Inner,Outer");
  EXPECT_EQ(c->ToString(), "Inner\nOuter");
}

}  // namespace
}  // namespace Keelson::testing
