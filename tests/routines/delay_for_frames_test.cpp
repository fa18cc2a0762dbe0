/*
 * Checks a delay counted in frames through its different ways in: a routine of its own, a routine
 * run under a controller, a restartable object and an awaitable task. A journal notes each
 * callback with the frame it ran in, so the expectations fix the timing as well as the order. A
 * delay of n frames started at frame f updates in frames f to f+n-1 and ends in frame f+n.
 * Stopping it, or destroying the object that hosts its routine, means the end is not reported.
 */
#include "routines/delay_for_frames.h"

#include <gtest/gtest.h>

#include "core/global_scene_behavior.h"
#include "platform/engine/task.h"
#include "routines/task_extensions.h"
#include "routines_fixture.h"

namespace Keelson::testing {
namespace {

using keelson::engine::Task;
using Entries = std::vector<std::string>;
using DelayForFramesTest = RoutinesTest;

TEST_F(DelayForFramesTest, CallsBackOnEveryFrameOfTheWaitThenOnceAtTheEnd) {
  enum class How { OwnRoutine, ChildUnderAController };
  struct Case {
    const char* what;
    int numFrames;
    How how;
    Entries entries;
  };
  // The end has a frame to itself: after updates in 0, 1 and 2 it comes in frame 3, without a
  // fourth update. Zero and negative counts skip the updates and end in frame 0.
  const Entries three{"update@0", "update@1", "update@2", "done@3"};
  const Case cases[] = {
      {"0 frames, own routine", 0, How::OwnRoutine, {"done@0"}},
      {"0 frames, child", 0, How::ChildUnderAController, {"done@0"}},
      {"-2 frames, own routine", -2, How::OwnRoutine, {"done@0"}},
      {"3 frames, own routine", 3, How::OwnRoutine, three},
      {"3 frames, child", 3, How::ChildUnderAController, three},
  };
  for (const auto& c : cases) {
    // Restarts the frame count at 0, which the expected entries rely on, and gives a host in the
    // new engine, as host_ went with the old one.
    auto& host = FreshEngine();
    Journal journal;
    auto done = [&] { journal.Note("done"); };
    auto update = [&] { journal.Note("update"); };
    if (c.how == How::OwnRoutine) {
      DelayForFrames::Start(c.numFrames, done, update);
    } else {
      CoroutineControllerExtensions::StartCoroutineController(host,
                                                              DelayForFrames::Run(c.numFrames, done, update));
    }
    // More frames than the longest case needs, so a late or repeated callback would show up in the
    // journal.
    Frames(6);
    EXPECT_EQ(journal.entries, c.entries) << c.what;
  }
}

// Two frames of waiting and a third in which the routine ends, with neither an end nor an update
// callback to call.
TEST_F(DelayForFramesTest, NullCallbacksAreSkipped) {
  auto c = Start(DelayForFrames::Run(2, nullptr));
  Frames(2);
  EXPECT_TRUE(c->IsRunning());
  Frames(1);
  EXPECT_FALSE(c->IsRunning());
}

// Started again at frame 2, the count of 3 ends at 5. A first run left going would have added
// "done@3".
TEST_F(DelayForFramesTest, StartingAgainStopsTheRunningCountAndStartsAFreshOne) {
  DelayForFrames delay(3, [&] { journal_.Note("done"); });
  EXPECT_EQ(&delay.Start(), &delay);
  Frames(2);
  delay.Start();  // at frame 2, one frame before the first run would end
  Frames(6);
  EXPECT_EQ(journal_.entries, (Entries{"done@5"}));
}

TEST_F(DelayForFramesTest, StopBeforeTheEndSkipsTheEndAndStopAfterItIsHarmless) {
  int updates = 0;
  DelayForFrames delay(
      3, [&] { journal_.Note("done"); }, [&] { ++updates; });
  delay.Stop();  // never started
  delay.Start();
  Frames(2);
  delay.Stop();
  Frames(5);
  // Two frames ran before Stop, giving one update each; the five after it add none.
  EXPECT_EQ(updates, 2);
  EXPECT_TRUE(journal_.entries.empty());

  delay.Start();
  Frames(6);
  delay.Stop();
  EXPECT_EQ(journal_.entries.size(), 1u);
}

// The journal is held by reference while the coroutine is suspended, so it has to outlive the
// task.
Task<void> WaitThenNote(Journal& journal, int frames) {
  co_await DelayForFrames::Await(frames);
  journal.Note("resumed");
}

TEST_F(DelayForFramesTest, AwaitResumesTheAwaitingCodeAfterTheDelay) {
  auto task = WaitThenNote(journal_, 3);
  Frames(4);  // the delay ends in frame 3
  EXPECT_FALSE(task.IsDone());
  EXPECT_TRUE(journal_.entries.empty());
  Frames(1);  // continuations run at the start of the next frame
  EXPECT_EQ(journal_.entries, (Entries{"resumed@4"}));
  EXPECT_TRUE(task.IsDone());
}

// No frame is stepped here: a wait of zero frames must not suspend its caller.
TEST_F(DelayForFramesTest, AwaitOfZeroFramesIsDoneAtOnce) {
  auto task = DelayForFrames::Await(0);
  EXPECT_TRUE(task.IsDone());
}

TEST_F(DelayForFramesTest, AwaitWhoseDelayNeverEndsDropsTheAwaitingCode) {
  // Lives in the coroutine's frame, so its destructor tells when that frame is destroyed, even
  // though the code after the co_await does not run.
  struct Witness {
    bool* gone;
    ~Witness() { *gone = true; }
  };
  bool frameGone = false;
  auto waiter = [](Journal& journal, bool* gone) -> Task<void> {
    Witness witness{gone};
    co_await DelayForFrames::Await(3);
    journal.Note("resumed");
  };
  auto task = waiter(journal_, &frameGone);
  Frames(1);
  // Ends the routine counting the delay after one of its three frames. The awaiting coroutine is
  // then destroyed without being resumed, and its task stays not done.
  GlobalSceneBehavior::Inst()->Owner().DestroyImmediate();  // its routines end unfinished
  Frames(6);
  EXPECT_FALSE(task.IsDone());
  EXPECT_TRUE(frameGone);
  EXPECT_TRUE(journal_.entries.empty());
  TaskExtensions::UnAwait(task);
}

}  // namespace
}  // namespace Keelson::testing
