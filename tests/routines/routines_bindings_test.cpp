// Script routines seen from the native side: failures in the engine log, lifetimes across garbage
// collection and environment disposal, and engine waits and runners that know nothing of controllers.
#include <gtest/gtest.h>

#include "platform/engine/engine_log.h"
#include "routines_script_fixture.h"

namespace Keelson::testing {
namespace {

using keelson::engine::LogType;
using keelson::engine::Routine;
using keelson::engine::RoutineHandle;
using keelson::engine::YieldValue;
namespace js = keelson::js;

// Engine services a script might reach through other bindings: a native routine lasting some frames
// whose handle the script yields, and the engine's runner taking a routine directly.
struct EngineProbe {
  // The lambda's own copy of the count lasts between resumptions. With 3 it answers true in the
  // starting frame and the two after it, then false in the third frame after the start, where the
  // routine ends.
  static std::shared_ptr<RoutineHandle> StartFrames(int frames) {
    return GlobalSceneBehavior::Inst()->StartRoutine(
        keelson::engine::MakeRoutine("Frames", [frames](YieldValue&) mutable { return frames-- > 0; }));
  }
  // Goes past CoroutineController, so the nesting of yielded children is left to the engine.
  static std::shared_ptr<RoutineHandle> RunOnEngine(std::shared_ptr<Routine> routine) {
    return GlobalSceneBehavior::Inst()->StartRoutine(std::move(routine));
  }
};

// Adds the probe and the handle type to the types under test. Yieldable is declared as the
// handle's base, so a script can yield a handle as an engine wait.
void RegisterProbeTypes(js::TypeRegistry& registry) {
  RegisterTestedTypes(registry);
  js::AddType<RoutineHandle>(registry, "Engine.RoutineHandle", [](js::ClassBuilder<RoutineHandle>& c) {
    c.base<keelson::engine::Yieldable>().method<&RoutineHandle::IsRunning>("IsRunning");
  });
  js::AddType<EngineProbe>(registry, "Test.EngineProbe", [](js::ClassBuilder<EngineProbe>& c) {
    c.method<&EngineProbe::StartFrames>("StartFrames").method<&EngineProbe::RunOnEngine>("RunOnEngine");
  });
}

// Gives each test an environment with the probe types and three script globals: K for the native
// namespace, host as the component that routines are started on, and log as an array for the
// script's own notes.
class RoutinesBindings : public RoutinesScriptTest {
 protected:
  void SetUp() override {
    Start(&RegisterProbeTypes);
    Eval("var K = native.Keelson, host = K.GlobalSceneBehavior.Inst, log = [];");
  }
  // Reads the engine's log, not the script array of the same name, so it still works once the
  // environment is disposed.
  std::vector<std::string> Exceptions() const {
    std::vector<std::string> texts;
    for (const auto& m : log.OfType(LogType::Exception)) texts.push_back(m.message);
    return texts;
  }
};

TEST_F(RoutinesBindings, AThrowingGeneratorReachesTheEngineLogWithTheScriptMessageAndStack) {
  Eval(
      "function* thrower() {\n"
      "  yield null;\n"
      "  throw new RangeError('the keel is too deep');\n"
      "}\n"
      "function* parent() { yield thrower(); }\n"
      "var controller = K.CoroutineControllerExtensions.StartCoroutineController(host, parent());");
  EXPECT_TRUE(Exceptions().empty());
  // The first step finishes the starting frame and the second resumes the thrower past its yield.
  Frames(2);
  const auto exceptions = Exceptions();
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0].rfind(
                "Routine CoroutineController failed: RangeError: the keel is too deep\nthrower@test:3:", 0),
            0u)
      << exceptions[0];
  // A failure does not clear the controller's running state; a script that polls IsRunning() sees
  // no difference.
  EXPECT_EQ(Eval("controller.IsRunning()"), "true");
}

TEST_F(RoutinesBindings, AFailureDeepInAControllersStepNamesOnlyTheScriptAndLeavesTheStackAsItWas) {
  struct Case {
    const char* what;
    const char* child;
    const char* logged;  // the log line up to the script stack
    const char* stackTop;
    const char* printout;
  };
  // The child stands alone on the first line of the evaluated text, hence "child@test:1:". The
  // second child is a plain object with a next method, so it fails on its first step and has no
  // script frame to show; it is printed by its type name, Object.
  const Case cases[] = {
      {"a throw", "function* child() { yield null; throw new Error('aground'); }",
       "Routine CoroutineController failed: Error: aground", "child@test:1:", "child,middle,parent"},
      {"an answer that is not a step", "function child() { return { next: () => 3 }; }",
       "Routine CoroutineController failed: the routine Object answered next() with 3, not an object "
       "with done and value",
       nullptr, "Object,middle,parent"},
  };
  for (const auto& c : cases) {
    // Counted before the Eval, because a child that fails on its first step may already do so
    // while the controller is being started.
    const size_t before = Exceptions().size();
    Eval(std::string(c.child) +
         "\nfunction* middle() { yield child(); }"
         "function* parent() { yield middle(); }"
         "var controller = K.CoroutineControllerExtensions.StartCoroutineController(host, parent());");
    Frames(2);
    const auto exceptions = Exceptions();
    ASSERT_EQ(exceptions.size(), before + 1) << c.what;
    // The script's frames alone: the generators' own, nothing of the native side's walk.
    const std::string expected = c.stackTop ? std::string(c.logged) + "\n" + c.stackTop : c.logged;
    const std::string& logged = exceptions.back();
    EXPECT_EQ(logged.rfind(expected, 0), 0u) << c.what << ": " << logged;
    // No line break may follow the expected prefix. With a stack top that means exactly one script
    // frame; without one it means the message is logged with no stack at all.
    EXPECT_EQ(logged.find('\n', expected.size()), std::string::npos) << c.what << ": " << logged;
    // The failing child is still on top, followed by the routines that wait for it.
    EXPECT_EQ(Eval("controller.PrintStack(',')"), c.printout) << c.what;
    EXPECT_EQ(Eval("controller.IsRunning()"), "true") << c.what;
    // The controller still counts as running, so it is stopped before the next case replaces the
    // variable.
    Eval("controller.Stop()");
  }
}

TEST_F(RoutinesBindings, AThrowingDelayCallbackIsLoggedAndEndsOnlyThatDelay) {
  Eval(
      "K.DelayForFrames.Start(1, () => { throw new Error('no wind'); });"
      "var other = 0; K.DelayForFrames.Start(3, () => other++);");
  // Covers frames 0 to 3: the first delay throws in frame 1 and the second must still end in frame
  // 3.
  Frames(4);
  const auto exceptions = Exceptions();
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_NE(exceptions[0].find("Routine DelayForFrames failed: Error: no wind"), std::string::npos)
      << exceptions[0];
  EXPECT_EQ(Eval("other"), "1");
}

// Everything the generator uses is local to a function that has already returned, so after the
// Eval only the native side keeps the routine alive. A collection before each frame would expose a
// missing reference, and exactly one more step per frame shows that the state survived too.
TEST_F(RoutinesBindings, AStartedControllerAndItsGeneratorOutliveEveryScriptReference) {
  Eval(
      "var steps = 0;"
      "(() => {"
      "  const state = { count: 0 };"
      "  function* forever() { for (;;) { state.count++; steps = state.count; yield null; } }"
      "  K.CoroutineControllerExtensions.StartCoroutineController(host, forever());"
      "})();");
  Frames(2);
  const int before = std::stoi(Eval("steps"));
  for (int i = 0; i < 3; ++i) {
    CollectGarbage();
    Frames();
  }
  EXPECT_EQ(std::stoi(Eval("steps")), before + 3);
  EXPECT_TRUE(Exceptions().empty());
}

TEST_F(RoutinesBindings, ARoutineOfADisposedEnvironmentFailsOnceWithAClearMessage) {
  Eval(
      "function* ticking() { for (;;) { log.push('tick'); yield null; } }"
      "K.CoroutineControllerExtensions.StartCoroutineController(host, ticking());");
  // The controller stays started on the engine while its script side goes away. The next
  // resumption fails and is logged; the frames after it must not log again.
  env->Dispose();
  Frames(3);
  const auto exceptions = Exceptions();
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_NE(exceptions[0].find("after its script environment was disposed"), std::string::npos)
      << exceptions[0];
}

TEST_F(RoutinesBindings, AYieldedRoutineHandleWaitsUntilThatRoutineHasEnded) {
  Eval(
      "var resumed = 0, handle = null, endedBefore = null;"
      "function* waiting() {"
      "  handle = native.Test.EngineProbe.StartFrames(3);"
      "  yield handle;"
      "  resumed++;"
      "  endedBefore = !handle.IsRunning();"
      "}"
      "K.CoroutineControllerExtensions.StartCoroutineController(host, waiting());");
  // The native routine begins in frame 0 and ends in frame 3. These steps run frames 0 to 2, so it
  // is still running and the generator has not moved.
  Frames(3);
  EXPECT_EQ(Eval("resumed + ' ' + handle.IsRunning()"), "0 true");
  Frames(3);
  // The generator goes on only after the handle has stopped running, which it records itself at
  // the moment it resumes.
  EXPECT_EQ(Eval("resumed + ' ' + endedBefore"), "1 true");
}

TEST_F(RoutinesBindings, AGeneratorRunsOnTheEngineRunnerWithoutAController) {
  // The engine nests a yielded child itself: the child's steps run as their own engine routine.
  Eval(
      "function* child() { log.push('child'); yield null; log.push('child end'); }"
      "function* parent() { log.push('parent'); yield child(); log.push('parent end'); }"
      "var handle = native.Test.EngineProbe.RunOnEngine(parent());");
  // Both first steps ran inside the Eval, before any frame: starting the parent also starts the
  // child it yields.
  EXPECT_EQ(Eval("log.join()"), "parent,child");
  Frames(2);
  EXPECT_EQ(Eval("log.join() + ' ' + handle.IsRunning()"), "parent,child,child end,parent end false");
}

}  // namespace
}  // namespace Keelson::testing
