/*
 * Steps a stack of nested routines by hand, without a running engine, so no frame passes and every
 * journal entry ends in "@0". RunOnce advances the top routine by one step and hands back what it
 * yielded: a yielded routine is pushed as a child, and a finished one is popped and answered with
 * a shared marker. Run repeats this until the stack is empty. The tests then cover what cuts that
 * path short: breaks, stop requests, null entries and exceptions.
 */
#include "routines/enumerator_stack.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/routine.h"
#include "routines/break_zero_frame.h"
#include "routines/wait_for_loading_done.h"
#include "routines_fixture.h"

namespace Keelson::testing {
namespace {

using keelson::engine::WaitForSeconds;
using Entries = std::vector<std::string>;

// Only a plain routine counts as a child to be pushed. Waits and breaks are handed to the caller
// instead, and none of these values may be mistaken for the marker of a popped routine.
TEST(EnumeratorStack, ClassifiesYieldedValuesByKind) {
  struct Case {
    const char* what;
    YieldValue value;
    bool child;
  };
  const Case cases[] = {
      {"null", nullptr, false},
      {"a routine", Sequence("R", {}), true},
      {"a custom wait, although an iterator", std::make_shared<WaitForLoadingDone>(), false},
      {"a break", std::make_shared<BreakZeroFrame>(), false},
      {"a seconds wait", std::make_shared<WaitForSeconds>(1.0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnumeratorStack::IsChildCoroutine(c.value), c.child) << c.what;
    EXPECT_FALSE(EnumeratorStack::WasChildCoroutinePopped(c.value)) << c.what;
  }
}

TEST(EnumeratorStack, RunOnceOnAnEmptyStackAnswersNullAndChangesNothing) {
  EnumeratorStack stack;
  EXPECT_EQ(stack.RunOnce(), nullptr);
  EXPECT_EQ(stack.Count(), 0);
}

TEST(EnumeratorStack, StepsPushChildrenAndPopFinishedRoutines) {
  Journal journal;
  EnumeratorStack stack;
  auto inner = Steps(journal, "inner", {nullptr});
  stack.Push(Steps(journal, "outer", {inner}));

  // Pushing is a step of its own: the child has not run yet, which is why "inner#0" is noted only
  // by the next call.
  EXPECT_EQ(stack.RunOnce(), inner);  // pushed
  EXPECT_EQ(stack.Count(), 2);
  EXPECT_EQ(stack.RunOnce(), nullptr);  // the inner routine waits
  const YieldValue popped = stack.RunOnce();
  EXPECT_TRUE(EnumeratorStack::WasChildCoroutinePopped(popped));
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_EQ(stack.RunOnce(), popped);  // one shared marker
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(journal.entries, (Entries{"outer#0@0", "inner#0@0", "inner end@0", "outer end@0"}));
}

TEST(EnumeratorStack, RunIgnoresWaitsAndFinishesInOneCall) {
  Journal journal;
  EnumeratorStack stack;
  auto inner = Steps(journal, "inner", {std::make_shared<WaitForSeconds>(5.0), nullptr});
  stack.Push(Steps(journal, "outer", {inner, std::make_shared<WaitForLoadingDone>()}));
  // Neither the five seconds nor the loading wait is honoured, so a single call carries both
  // routines to their end.
  stack.Run();
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(journal.entries.back(), "outer end@0");
}

TEST(EnumeratorStack, BreakDropsTheRoutineWithoutRunningTheRestOfIt) {
  Journal journal;
  EnumeratorStack stack;
  auto brk = std::make_shared<BreakZeroFrame>();
  // The null after the break and the routine's end must both stay unreached, so neither
  // "breaker#1" nor "breaker end" may appear below.
  stack.Push(Steps(journal, "outer", {Steps(journal, "breaker", {brk, nullptr})}));
  stack.RunOnce();
  // The break itself is the answer, not the popped marker, although the breaker has left the
  // stack.
  EXPECT_EQ(stack.RunOnce(), brk);
  EXPECT_EQ(stack.Count(), 1);
  stack.Run();
  EXPECT_EQ(journal.entries, (Entries{"outer#0@0", "breaker#0@0", "outer end@0"}));
}

// A stop request takes effect after a step, not before it: the step runs, and if the routine
// yielded rather than finished, the whole stack is emptied. Here "outer#1" is still noted, while
// the third value of outer is never reached.
TEST(EnumeratorStack, StopIsHonouredAtTheNextStepThatMovesWithoutFinishing) {
  Journal journal;
  EnumeratorStack stack;
  stack.Push(Steps(journal, "outer", {Steps(journal, "inner", {}), nullptr, nullptr}));
  stack.RunOnce();  // inner pushed
  stack.Stop();
  EXPECT_TRUE(EnumeratorStack::WasChildCoroutinePopped(stack.RunOnce()));  // finishing steps still run
  EXPECT_EQ(stack.RunOnce(), nullptr);  // outer moved: discarded, stack emptied
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(journal.entries, (Entries{"outer#0@0", "inner end@0", "outer#1@0"}));

  // The reset cleared the request: a new routine runs normally.
  stack.Push(Steps(journal, "next", {nullptr}));
  EXPECT_EQ(stack.RunOnce(), nullptr);
  EXPECT_EQ(stack.Count(), 1);
}

TEST(EnumeratorStack, NullEntryFailsWhenStepped) {
  EnumeratorStack stack;
  stack.Push(nullptr);
  // Push accepts the null and counts it; the failure comes only with the step.
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_THROW(stack.RunOnce(), std::invalid_argument);
}

TEST(EnumeratorStack, FailingRoutineStaysOnTheStack) {
  EnumeratorStack stack;
  stack.Push(Sequence("Thrower", {[]() -> YieldValue { throw std::runtime_error("boom"); }}));
  EXPECT_THROW(stack.RunOnce(), std::runtime_error);
  // The count stays at 1 after the exception, so the failed routine can still be seen on the stack
  // until Reset removes it.
  EXPECT_EQ(stack.Count(), 1);
  stack.Reset();
  EXPECT_EQ(stack.Count(), 0);
}

TEST(EnumeratorStack, PrintStackListsTypeNamesFromTheTop) {
  EnumeratorStack stack;
  stack.Push(Sequence("Outer", {}));
  stack.Push(nullptr);  // adds nothing, not even a delimiter
  stack.Push(Sequence("Inner", {}));
  EXPECT_EQ(stack.PrintStack(","), "Inner,Outer");
  EXPECT_EQ(stack.PrintStack(", "), "Inner, Outer");  // the buffer starts afresh
  EXPECT_EQ(stack.ToString(), "Inner\nOuter");
  EXPECT_EQ(EnumeratorStack().PrintStack(","), "");
}

}  // namespace
}  // namespace Keelson::testing
