/*
 * Drives promises made from native tasks: a script calls a native function that returns a task,
 * the test completes the matching source in `Async`, and `Frame` lets the outcome reach the
 * script. Results gather in the script's global `got`. A source exists only once the script has
 * called its function, so the script part comes first.
 */
#include "js_test_support.h"
#include "platform/engine/main_thread.h"
#include "test_types.h"

namespace keelson::js {
namespace {

using testing::Async;

class JsTasks : public testing::ScriptTest {
 protected:
  void SetUp() override {
    Start(&testing::RegisterTestTypes);
    Eval("var A = native.TEST.Async; var got = [];");
  }
  void TearDown() override {
    Async::source.reset();
    Async::voidSource.reset();
    Async::channelSource.reset();
    engine::MainThread::Context().Drain();
  }
  // One frame: the main thread's posted work, then the environment's tick.
  void Frame() {
    // Drained before the tick, so a completion posted to the main thread is there when the tick
    // runs.
    engine::MainThread::Context().Drain();
    Tick();
  }
};

TEST_F(JsTasks, ATaskIsAPromiseThatSettlesWithItsResult) {
  Eval("const p = A.Later(); got.push(p instanceof Promise); p.then(v => got.push(v));");
  Frame();
  EXPECT_EQ(Eval("got.join()"), "true");
  Async::source->SetResult(5);
  Frame();
  EXPECT_EQ(Eval("got.join()"), "true,5");
}

TEST_F(JsTasks, AwaitWaitsForTheTask) {
  Eval(
      "(async () => { got.push('start'); got.push(await A.Later()); await A.LaterVoid(); got.push('void'); "
      "})();");
  Async::source->SetResult(-3);
  Frame();
  EXPECT_EQ(Eval("got.join()"), "start,-3");
  // `voidSource` is filled by the script's `LaterVoid` call, which runs only after the frame above
  // resumes the first await.
  Async::voidSource->SetResult();
  Frame();
  EXPECT_EQ(Eval("got.join()"), "start,-3,void");
}

TEST_F(JsTasks, AHostObjectResultKeepsItsIdentity) {
  Eval(
      "var service = new native.Keelson.TService(); var c = service.Create(8n);"
      "A.LaterChannel().then(v => got.push(v === c));");
  Async::channelSource->SetResult(Unwrap<testing::Service>("service")->GetChannel(8));
  Frame();
  EXPECT_EQ(Eval("got.join()"), "true");
}

TEST_F(JsTasks, AFailedTaskRejectsWithTheNativeFailure) {
  Eval("A.Later().catch(e => got.push(e instanceof Error, e.message));");
  Async::source->SetException(std::make_exception_ptr(std::runtime_error("offline")));
  Frame();
  const std::string got = Eval("got.join('|')");
  EXPECT_EQ(got, "true|native exception: offline");
}

TEST_F(JsTasks, ATaskFinishingAfterDisposeIsDropped) {
  Eval("A.Later().then(v => got.push(v));");
  env->Dispose();
  // The source outlives the environment here, so the completion arrives with no script left to
  // take it.
  Async::source->SetResult(1);
  EXPECT_NO_THROW(engine::MainThread::Context().Drain());
}

}  // namespace
}  // namespace keelson::js
