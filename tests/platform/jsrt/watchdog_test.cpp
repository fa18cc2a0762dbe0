// The script watchdog inside the runtime, where the host's own tests do not reach: a stop passes
// through native frames between script frames, and a stopped tick leaves its work for the next.
#include "js_test_support.h"
#include "test_types.h"

namespace keelson::js {
namespace {

constexpr const char* kStopped = "the script ran for more than 0.2 s and was stopped";

class JsWatchdog : public testing::ScriptTest {
 protected:
  void SetUp() override {
    limits.timeLimit = std::chrono::milliseconds(200);
    Start(&testing::RegisterTestTypes);
  }
  std::vector<std::string> WatchdogLines() const {
    std::vector<std::string> lines;
    for (const auto& m : log.OfType(engine::LogType::Error))
      if (m.message.starts_with("script watchdog: ")) lines.push_back(m.message);
    return lines;
  }
};

TEST_F(JsWatchdog, AStopPassesThroughANativeFrameNoCatchSeesItAndTheNextCallRuns) {
  Eval(
      "var caught = false, callbacks = new native.TEST.Callbacks();\n"
      "callbacks.onUpdate = function spin() { for (;;) {} };");
  EXPECT_EQ(ErrorOf("try { callbacks.Fire(0); } catch (e) { caught = true; }"), kStopped);
  EXPECT_EQ(Eval("caught"), "false");
  const auto lines = WatchdogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(std::string("script watchdog: ") + kStopped + " at:\nspin@test:2:", 0), 0u)
      << lines[0];
  EXPECT_EQ(Eval("callbacks.onUpdate = null; 1 + 1"), "2");
}

TEST_F(JsWatchdog, AStoppedTickLeavesItsOtherTimersAndJobsForTheNextTick) {
  Eval(
      "var ran = [];\n"
      "setTimeout(function spin() { Promise.resolve().then(() => ran.push('job')); for (;;) {} }, 0);\n"
      "setTimeout(() => ran.push('timer'), 0);");
  Tick();
  EXPECT_EQ(Eval("ran.join()"), "");  // nothing more ran in the stopped tick; the job runs after this call
  Tick();
  EXPECT_EQ(Eval("ran.join()"), "job,timer");
  EXPECT_EQ(WatchdogLines().size(), 1u);
}

TEST_F(JsWatchdog, AnEntryThatReturnsInTimeIsLeftAlone) {
  // Many short calls add up to far more than the limit; none of them is stopped.
  Eval(
      "var callbacks = new native.TEST.Callbacks(), calls = 0;\n"
      "callbacks.onUpdate = () => { const end = Date.now() + 20; while (Date.now() < end) {} ++calls; };");
  for (int i = 0; i < 30; ++i) Eval("callbacks.Fire(0)");
  EXPECT_EQ(Eval("calls"), "30");
  EXPECT_TRUE(WatchdogLines().empty());
}

}  // namespace
}  // namespace keelson::js
