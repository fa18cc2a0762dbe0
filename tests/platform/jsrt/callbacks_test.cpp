/*
 * Checks functions crossing between script and native code in both directions. The fixture starts
 * an environment with the test types and keeps two script globals: the native object whose
 * callbacks are set, and an array in which scripts note their calls. Tests assign script functions
 * to that object, call them from either side and read the array back. They also cover when queued
 * jobs run, how failures travel and what remains callable after the environment is disposed.
 */
#include "js_test_support.h"
#include "platform/jsrt/binding.h"
#include "test_types.h"

namespace keelson::js {
namespace {

class JsCallbacks : public testing::ScriptTest {
 protected:
  void SetUp() override {
    Start(&testing::RegisterTestTypes);
    Eval("var callbacks = new native.TEST.Callbacks(); var got = [];");
  }
  // The native object behind the script's variable, so a test can call its callbacks with no
  // script on the stack.
  testing::Callbacks& Native() { return *Unwrap<testing::Callbacks>("callbacks"); }
};

TEST_F(JsCallbacks, AScriptFunctionBecomesANativeCallback) {
  Eval("callbacks.onUpdate = (dt) => got.push(dt); callbacks.combine = (a, b) => a * b;");
  Eval("callbacks.Fire(0.5)");
  Native().onUpdate(0.25f);
  EXPECT_EQ(Eval("got.join()"), "0.5,0.25");
  EXPECT_EQ(Eval("callbacks.Combine(6, 7)"), "42");
  EXPECT_EQ(Native().combine(3, 4), 12);
}

TEST_F(JsCallbacks, ACallFromNativeCodeEndsWithTheJobsItQueued) {
  Eval("callbacks.onUpdate = (dt) => { got.push('call'); Promise.resolve(dt).then((v) => got.push('job ' + v)); };");
  Native().onUpdate(1);
  EXPECT_EQ(Eval("got.join()"), "call,job 1");  // no tick in between
  // A call from script into native code and back is one macrotask: its jobs wait for the outer end.
  EXPECT_EQ(Eval("got = []; callbacks.Fire(2); got.push('after'); got.join()"), "call,after");
  // The job ran when the previous Eval ended, so this separate Eval already sees it.
  EXPECT_EQ(Eval("got.join()"), "call,after,job 2");
}

TEST_F(JsCallbacks, ReadingACallbackGivesBackTheScriptFunction) {
  Eval("var f = () => {}; callbacks.onUpdate = f;");
  EXPECT_EQ(Eval("callbacks.onUpdate === f"), "true");
  Eval("callbacks.onUpdate = null;");
  EXPECT_EQ(Eval("callbacks.onUpdate === null && !callbacks.HasUpdate()"), "true");
  EXPECT_EQ(ErrorOf("callbacks.onUpdate = 5"), "TypeError: onUpdate: expected a function, got a number");
}

TEST_F(JsCallbacks, CallbackArgumentsConvertLikeResults) {
  Eval("callbacks.onRead = (text, bytes) => got.push(text + ':' + bytes.length + ':' + bytes[1]);");
  Native().onRead("payload", {7, 8, 9});
  // The three bytes arrive as one value with a length of 3, and the element at index 1 is 8.
  EXPECT_EQ(Eval("got.join()"), "payload:3:8");
}

TEST_F(JsCallbacks, AFailingScriptFunctionThrowsScriptErrorToItsCaller) {
  Eval("callbacks.onUpdate = function broken() { throw new TypeError('no update'); };");
  try {
    Native().onUpdate(1);
    FAIL() << "nothing thrown";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "TypeError: no update");
    // The exception carries the script's own stack, which names the failing function and where it
    // was defined.
    EXPECT_NE(e.ScriptStack().find("broken@test:1"), std::string::npos) << e.ScriptStack();
  }
  // Called from script through a native method, the failure reaches the script as a native failure.
  const std::string error = ErrorOf("callbacks.Fire(1)");
  EXPECT_EQ(error, "Error: native exception: TypeError: no update");
}

TEST_F(JsCallbacks, CallingACallbackAfterDisposeIsAClearError) {
  Eval("callbacks.onUpdate = (dt) => got.push(dt);");
  // A copy held by the test, which can still be called once the environment is gone.
  std::function<void(float)> kept = Native().onUpdate;
  env->Dispose();
  try {
    kept(1);
    FAIL() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "a script callback was called after its script environment was disposed");
  }
  kept = nullptr;  // dropping it afterwards is fine
}

TEST_F(JsCallbacks, ANativeFunctionReachesTheScriptAsACallable) {
  EXPECT_EQ(Eval("const add2 = native.TEST.Callbacks.Adder(2); typeof add2 + ' ' + add2(40)"), "function 42");
  Eval("callbacks.combine = native.TEST.Callbacks.Adder(1);");
  EXPECT_EQ(Eval("callbacks.Combine(1, 2)"), "2");  // the native adder, called with its first argument
}

}  // namespace
}  // namespace keelson::js
