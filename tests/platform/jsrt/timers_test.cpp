/*
 * Checks when timers and promise jobs run. A test sets the clock, now, by hand and calls Tick, so
 * no real time has to pass. Callbacks push labels into the global array order, and Order() reads
 * them back joined by commas, so one string shows both what ran and in which sequence.
 */
#include "js_test_support.h"

namespace keelson::js {
namespace {

class JsTimers : public testing::ScriptTest {
 protected:
  void SetUp() override {
    Start();
    Eval("var order = [];");
  }
  std::string Order() { return Eval("order.join()"); }
};

TEST_F(JsTimers, PromiseJobsRunToEmptyAtTheEndOfEveryMacrotask) {
  Eval(R"(
    order.push('sync');
    setTimeout(() => order.push('timer(20)'), 20);
    setTimeout(() => order.push('timer(0)'), 0);
    Promise.resolve().then(() => order.push('promise')).then(() => order.push('chained'));
  )");
  EXPECT_EQ(Order(), "sync,promise,chained");  // the evaluation's jobs, before any timer
  Tick();
  EXPECT_EQ(Order(), "sync,promise,chained,timer(0)");
  // The clock stood still during the first Tick, so only the timer with delay 0 was due then.
  now = 20;
  Tick();
  EXPECT_EQ(Order(), "sync,promise,chained,timer(0),timer(20)");
}

TEST_F(JsTimers, AJobQueuedByATimerRunsBeforeTheNextTimer) {
  Eval(R"(
    setTimeout(() => { order.push('t10'); Promise.resolve().then(() => order.push('job-of-t10')); }, 10);
    setTimeout(() => {
      order.push('t5');
      new Promise((resolve) => resolve()).then(() => order.push('job-of-t5'));
    }, 5);
  )");
  // Both timers are overdue in a single Tick, so they run by due time, 5 before 10, although the
  // later one was created first. Each one's job runs before the other timer gets its turn.
  now = 20;
  Tick();
  EXPECT_EQ(Order(), "t5,job-of-t5,t10,job-of-t10");
}

TEST_F(JsTimers, ATimerWaitsUntilItIsDue) {
  Eval("setTimeout(() => order.push('due'), 100);");
  now = 99;
  Tick();
  EXPECT_EQ(Order(), "");
  now = 100;
  Tick();
  EXPECT_EQ(Order(), "due");
  // A further Tick long after the due time shows that the timer fired once and was removed.
  now = 500;
  Tick();
  EXPECT_EQ(Order(), "due");
}

TEST_F(JsTimers, TimersDueAtTheSameTimeRunInCreationOrder) {
  Eval("for (const name of ['a', 'b', 'c']) setTimeout(() => order.push(name), 1);");
  // Created last but due at 0, so it runs ahead of the three due at 1; creation order settles ties
  // only.
  Eval("setTimeout(() => order.push('zero'), 0);");
  now = 1;
  Tick();
  EXPECT_EQ(Order(), "zero,a,b,c");
}

TEST_F(JsTimers, ATimerSetDuringATickWaitsForTheNextTick) {
  // The inner timer is already due when it is set. Holding it back means that a callback which
  // keeps setting timers cannot keep one Tick running forever.
  Eval("setTimeout(() => { order.push('outer'); setTimeout(() => order.push('inner'), 0); }, 0);");
  Tick();
  EXPECT_EQ(Order(), "outer");
  Tick();
  EXPECT_EQ(Order(), "outer,inner");
}

TEST_F(JsTimers, ClearingATimerFromACallbackStopsIt) {
  Eval(R"(
    let second;
    setTimeout(() => { order.push('first'); clearTimeout(second); }, 0);
    second = setTimeout(() => order.push('second'), 0);
  )");
  // Both timers are due in this Tick, so the clear must reach one that is about to run. The second
  // Tick shows that it was dropped and not just delayed.
  Tick();
  Tick();
  EXPECT_EQ(Order(), "first");
}

TEST_F(JsTimers, AnIntervalRepeatsUntilCleared) {
  Eval(R"(
    let n = 0;
    const id = setInterval(() => { order.push(++n); if (n === 3) clearInterval(id); }, 10);
  )");
  // Runs happen at 10, 20 and 30; at 5 and 15 nothing is due. The third run clears the interval
  // from inside its own callback, so 40 and 50 add nothing.
  for (double t : {5.0, 10.0, 15.0, 20.0, 30.0, 40.0, 50.0}) {
    now = t;
    Tick();
  }
  EXPECT_EQ(Order(), "1,2,3");
}

TEST_F(JsTimers, AZeroIntervalRunsOncePerTick) {
  Eval("setInterval(() => order.push('i'), 0);");
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(Order(), "i,i,i");
}

TEST_F(JsTimers, ExtraArgumentsReachTheCallback) {
  Eval("setTimeout((a, b) => order.push(a + b), 0, 'x', 'y');");
  Tick();
  EXPECT_EQ(Order(), "xy");
}

TEST_F(JsTimers, TimerIdsAreDistinctNumbersAndClearingUnknownIdsIsHarmless) {
  // typeof a gives "number", and adding the comparison appends "true" to that string.
  EXPECT_EQ(Eval("const a = setTimeout(() => {}, 0), b = setInterval(() => {}, 0); typeof a + (a !== b)"),
            "numbertrue");
  EXPECT_EQ(Eval("clearTimeout(undefined); clearTimeout(12345); clearInterval('x'); 'ok'"), "ok");
}

TEST_F(JsTimers, TheCallbackMustBeAFunction) {
  // A string is refused here, whereas browsers would evaluate it as code.
  EXPECT_EQ(ErrorOf("setTimeout('order.push(1)', 0)"),
            "TypeError: setTimeout: the callback must be a function");
  EXPECT_EQ(ErrorOf("setInterval()"), "TypeError: setInterval: the callback must be a function");
}

}  // namespace
}  // namespace keelson::js
