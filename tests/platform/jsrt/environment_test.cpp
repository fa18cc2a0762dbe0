/*
 * Exercises a script environment as its host sees it: evaluation and its errors, the console,
 * timers and promise jobs, disposal, and several environments in one process. Most tests call
 * Start, run script through Eval or Evaluate, and read the outcome from the result, a ScriptError
 * or the captured log. Tests that check the outcome of a timer or a promise job call Tick before
 * they look.
 */
#include <cstdlib>

#include "js_test_support.h"

namespace keelson::js {
namespace {

using engine::LogType;

// Has no SetUp of its own: a test calls Start itself, or builds an Environment when it needs its
// own options.
class JsEnvironment : public testing::ScriptTest {};

TEST_F(JsEnvironment, EvaluateThrowsScriptErrorWithMessageAndStack) {
  Start();
  try {
    env->Evaluate("function f() { throw new TypeError('bad'); }\nf();", "chunk");
    FAIL() << "the script threw nothing";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "TypeError: bad");
    EXPECT_NE(e.ScriptStack().find("f@chunk:1"), std::string::npos) << e.ScriptStack();
    EXPECT_NE(e.ScriptStack().find("@chunk:2"), std::string::npos) << e.ScriptStack();
  }
}

TEST_F(JsEnvironment, EvaluateOfASyntaxErrorNamesItsMessageAndPlace) {
  // Found before any script runs, so the error carries no stack of its own.
  Start();
  try {
    env->Evaluate("let a = 1;\nlet b = ;", "chunk");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "SyntaxError: expected expression, got ';'");
    // Nothing precedes the @ because no function was running. Line and column count from 1: in
    // `let b = ;` the semicolon is the ninth character.
    EXPECT_EQ(e.ScriptStack(), "@chunk:2:9");
  }
}

TEST_F(JsEnvironment, AScriptMayHoldMoreThanTheEnginesDefaultHeapCap) {
  // The engine's default cap on its heap is 32 MiB for the whole process; a game's data is larger.
  Start();
  EXPECT_EQ(Eval("const kept = [];\n"
                 "for (let i = 0; i < 800000; i++) kept.push({ i, name: 'n' + i });\n"
                 "kept.length"),
            "800000");
  // `kept` holds all 800000 objects, so about 52 bytes for each is enough to pass 40 MiB, which is
  // itself clear of the 32 MiB default.
  EXPECT_GT(env->HeapBytes(), size_t{40} << 20);
}

TEST_F(JsEnvironment, EvaluateOfAThrownNonErrorNamesTheValue) {
  Start();
  try {
    env->Evaluate("throw 'plain text'", "chunk");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "plain text");
    // A string has no stack property, so the place cannot come from the thrown value.
    EXPECT_NE(e.ScriptStack().find("chunk:1"), std::string::npos) << e.ScriptStack();
  }
}

TEST_F(JsEnvironment, RunawayRecursionIsAScriptErrorNotACrash) {
  Start();
  // The pending `+ 1` keeps every frame alive until its callee returns, so the stack is sure to
  // fill.
  EXPECT_EQ(ErrorOf("function down(n) { return down(n + 1) + 1; } down(0)"),
            "InternalError: too much recursion");
  EXPECT_EQ(Eval("1 + 1"), "2");  // the environment goes on
}

// Only an error carries a stack (the script's): a stack on every line floods what reads the log.
TEST_F(JsEnvironment, ConsoleWritesEveryLevelToTheEngineLogAndErrorsWithTheScriptStack) {
  Start();
  struct Case {
    const char* call;
    LogType type;
    bool stack;
  };
  for (const Case& c : {Case{"log", LogType::Log, false}, Case{"info", LogType::Log, false},
                        Case{"warn", LogType::Warning, false}, Case{"error", LogType::Error, true}}) {
    // The log keeps the entries of earlier rounds, so the count taken here is what shows that one
    // call adds exactly one entry.
    const size_t before = log.Messages().size();
    Eval(std::string("(function caller() { console.") + c.call + "('a', 1, {x: [2]}, null, undefined); })()");
    auto messages = log.Messages();
    ASSERT_EQ(messages.size(), before + 1) << c.call;
    // Strings appear without quotes, objects as JSON, and null and undefined as words, joined by
    // single spaces.
    EXPECT_EQ(messages.back().message, "a 1 {\"x\":[2]} null undefined") << c.call;
    EXPECT_EQ(messages.back().type, c.type) << c.call;
    if (c.stack) {
      // rfind with position 0 matches only at the start, so the calling function must be the top
      // frame, with none of the console's own above it.
      EXPECT_EQ(messages.back().stackTrace.rfind("caller@test:1", 0), 0u) << messages.back().stackTrace;
    } else {
      EXPECT_EQ(messages.back().stackTrace, "") << c.call;
    }
  }
}

TEST_F(JsEnvironment, ConsolePrintsErrorsWithTheirStack) {
  Start();
  Eval("function make() { return new RangeError('out'); }\nconsole.error(make())");
  auto errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message.rfind("RangeError: out\nmake@test:1", 0), 0u) << errors[0].message;
}

TEST_F(JsEnvironment, AnUncaughtErrorOfATimerIsLoggedWithItsStack) {
  Start();
  Eval("setTimeout(function boom() { throw new Error('late'); }, 0); 1");
  Tick();
  auto exceptions = log.OfType(LogType::Exception);
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0].message.rfind("Uncaught: Error: late\n", 0), 0u) << exceptions[0].message;
  EXPECT_NE(exceptions[0].stackTrace.find("boom@test:1"), std::string::npos) << exceptions[0].stackTrace;
  // The tick goes on after the failure: the next timer still runs.
  Eval("var ran = false; setTimeout(() => { ran = true; }, 0); 1");
  // A throw that broke the timer queue would leave `ran` false here.
  Tick();
  EXPECT_EQ(Eval("ran"), "true");
}

TEST_F(JsEnvironment, OnlyRejectionsStillUnhandledAfterTheJobsAreLogged) {
  Start();
  Eval(R"(
    function reject() { return Promise.reject(new Error('nope')); }
    reject();
    Promise.reject(new Error('handled at once')).catch(() => {});
    const later = Promise.reject(new Error('handled by a job'));
    Promise.resolve().then(() => later.catch(() => {}));
    Promise.reject(42);
  )");
  Tick();
  auto exceptions = log.OfType(LogType::Exception);
  ASSERT_EQ(exceptions.size(), 2u);
  EXPECT_EQ(exceptions[0].message.rfind("Unhandled promise rejection: Error: nope\n", 0), 0u)
      << exceptions[0].message;
  EXPECT_NE(exceptions[0].stackTrace.find("reject@test:2"), std::string::npos) << exceptions[0].stackTrace;
  EXPECT_EQ(exceptions[1].message.rfind("Unhandled promise rejection: 42\n", 0), 0u) << exceptions[1].message;
  EXPECT_NE(exceptions[1].stackTrace.find("test:7"), std::string::npos) << exceptions[1].stackTrace;
}

TEST_F(JsEnvironment, AFailingPromiseJobRejectsAndTheQueueGoesOn) {
  Start();
  Eval(R"(
    var after = false;
    Promise.resolve().then(function failing() { throw new Error('in a job'); });
    Promise.resolve().then(() => { after = true; });
  )");
  Tick();
  auto exceptions = log.OfType(LogType::Exception);
  ASSERT_EQ(exceptions.size(), 1u);
  // A throw inside a `then` callback rejects the promise that `then` returned. Nobody handles that
  // one, so it is logged as a rejection and not as "Uncaught".
  EXPECT_EQ(exceptions[0].message.rfind("Unhandled promise rejection: Error: in a job\nfailing@test:3", 0),
            0u)
      << exceptions[0].message;
  EXPECT_EQ(Eval("after"), "true");
}

TEST_F(JsEnvironment, ADisposedEnvironmentRunsNothing) {
  Start();
  Eval("var fired = 0; setTimeout(() => fired++, 0); Promise.resolve().then(() => fired++); 1");
  env->Dispose();
  // Dispose ends the scripts but not the object, which still answers IsDisposed; Evaluate and Tick
  // then throw logic_error.
  EXPECT_TRUE(env->IsDisposed());
  EXPECT_THROW(env->Evaluate("1", "chunk"), std::logic_error);
  EXPECT_THROW(env->Tick(), std::logic_error);
  env->Dispose();  // again: nothing happens
}

TEST_F(JsEnvironment, EnvironmentsDoNotShareGlobals) {
  Start();
  EnvironmentOptions options;
  options.loader = loader;
  // Lives alongside the fixture's environment and uses the same loader. The checks on `shared`
  // come both before and after its disposal, so neither its globals nor its teardown may touch the
  // first.
  Environment other(std::move(options));
  Eval("var shared = 'first'");
  other.Evaluate("var shared = 'second'", "other");
  EXPECT_EQ(Eval("shared"), "first");
  other.Dispose();
  EXPECT_EQ(Eval("shared"), "first");
}

TEST_F(JsEnvironment, EnvironmentsCanFollowEachOther) {
  for (int i = 0; i < 3; ++i) {
    // From the second round on, this fails if tearing down one environment spoils what the next
    // one needs from the process.
    Start();
    EXPECT_EQ(Eval("[1, 2, 3].map(x => x * 2).join()"), "2,4,6");
  }
}

TEST_F(JsEnvironment, SpectreMitigationsAreOffUnlessTheDeployerAsks) {
  ::unsetenv("KEELSON_JS_SPECTRE_MITIGATIONS");
  // The variable is cleared first because the shell running the tests may have set it, and again
  // after the check so that later tests do not inherit it.
  EXPECT_FALSE(SpectreMitigationsRequested());
  ::setenv("KEELSON_JS_SPECTRE_MITIGATIONS", "1", 1);
  EXPECT_TRUE(SpectreMitigationsRequested());
  ::unsetenv("KEELSON_JS_SPECTRE_MITIGATIONS");

  // The engine does not report these options back; both settings must give a working environment.
  for (bool on : {true, false}) {
    EnvironmentOptions options;
    options.loader = loader;
    options.spectreMitigations = on;
    Environment e(std::move(options));
    // The loop is long enough for the engine to compile it. The sum of 0 to 99999 is 99999 *
    // 100000 / 2 = 4999950000, which no longer fits in 32 bits; a wrong sum is thrown and fails
    // the test.
    e.Evaluate(
        "let s = 0; for (let i = 0; i < 100000; i++) s += Math.abs(-i); if (s !== 4999950000) throw s;",
        "jit");
  }
}

TEST_F(JsEnvironment, AnEnvironmentNeedsALoader) {
  // Default options hold no loader, and the constructor itself refuses them rather than the first
  // `require`.
  EXPECT_THROW(Environment(EnvironmentOptions{}), std::invalid_argument);
}

}  // namespace
}  // namespace keelson::js
