/*
 * Checks when the engine calls a component's hooks and how objects live and die, by stepping the
 * fixture's engine a set number of frames and reading what happened. The recording components
 * append a short text per callback to one shared list, and a test compares that list with the
 * exact sequence it expects. The list outlives a test, so a test that reads it clears it first,
 * and some clear it again after set-up to leave only the calls in question. Other tests read
 * handles, object counts, search results or the clock instead.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/find.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

using ComponentTest = keelson::testing::EngineTest;

std::vector<std::string> gCalls;

// The tag tells instances apart, and the frame and late entries carry the engine's frame number,
// so a component tagged "a" writes "a.frame0" in the first frame. Exact comparisons depend on
// these spellings.
class Recorder : public Component {
 public:
  explicit Recorder(std::string tag = "r") : tag_(std::move(tag)) {}

 protected:
  void OnCreate() override { gCalls.push_back(tag_ + ".create"); }
  void OnEnable() override { gCalls.push_back(tag_ + ".enable"); }
  void OnDisable() override { gCalls.push_back(tag_ + ".disable"); }
  void OnStart() override { gCalls.push_back(tag_ + ".start"); }
  void OnFrame(const FrameStep& s) override { gCalls.push_back(tag_ + ".frame" + std::to_string(s.frame)); }
  void OnLateFrame(const FrameStep& s) override {
    gCalls.push_back(tag_ + ".late" + std::to_string(s.frame));
  }
  void OnDestroy() override { gCalls.push_back(tag_ + ".destroy"); }
  void OnApplicationQuit(const QuitInfo& q) override {
    gCalls.push_back(tag_ + ".quit" + std::to_string(q.exitCode));
  }

 private:
  std::string tag_;
};

// It throws in each frame it is walked, so the number of logged exceptions equals the number of
// frames run.
class Thrower : public Component {
 protected:
  void OnFrame(const FrameStep&) override { throw std::runtime_error("boom"); }
};

TEST_F(ComponentTest, CallbacksRunInLifecycleOrder) {
  gCalls.clear();
  auto& object = SceneObject::Create("ship");
  object.AddComponent<Recorder>();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r.create", "r.enable"}));  // at once, on add
  Frames(2);
  object.Destroy();
  // The seven entries are create, enable, start and a frame and late pair for each of two frames.
  // Destroy has added none, and the next frame still delivers frame2 and late2 before disable and
  // destroy.
  EXPECT_EQ(gCalls.size(), 7u);  // deferred: nothing yet
  Frames(1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r.create", "r.enable", "r.start", "r.frame0", "r.late0",
                                              "r.frame1", "r.late1", "r.frame2", "r.late2", "r.disable",
                                              "r.destroy"}));
}

TEST_F(ComponentTest, EveryFrameCallbackPrecedesEveryLateCallback) {
  gCalls.clear();
  SceneObject::Create("a").AddComponent<Recorder>("a");
  SceneObject::Create("b").AddComponent<Recorder>("b");
  // Drops the create and enable entries made while adding, so the comparison below covers the
  // frame alone.
  gCalls.clear();
  Frames(1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.start", "b.start", "a.frame0", "b.frame0", "a.late0",
                                              "b.late0"}));
}

// Components whose types declare no frame hook are left out of the frame walks: a hook declared in any
// way (public, private, in a base between) must still run, in the order the components were added.
class PublicFrame : public Component {
 public:
  void OnFrame(const FrameStep&) override { gCalls.push_back("public.frame"); }
};
class PrivateLate final : public Component {
  void OnLateFrame(const FrameStep&) override { gCalls.push_back("private.late"); }
};
class ProtectedBoth : public Component {
 protected:
  void OnFrame(const FrameStep&) override { gCalls.push_back("both.frame"); }
  void OnLateFrame(const FrameStep&) override { gCalls.push_back("both.late"); }
};
class FromProtectedBoth final : public ProtectedBoth {};
class FromPublicFrame final : public PublicFrame {};
class NoHooks final : public Component {};

TEST_F(ComponentTest, FrameHooksRunHoweverTheyAreDeclared) {
  gCalls.clear();
  auto& object = SceneObject::Create("deck");
  // One hookless component comes first and another sits between the others, so leaving them out
  // must not disturb the order of those that remain.
  object.AddComponent<NoHooks>();
  object.AddComponent<FromProtectedBoth>();
  object.AddComponent<PrivateLate>();
  object.AddComponent<NoHooks>();
  object.AddComponent<FromPublicFrame>();
  Frames(1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"both.frame", "public.frame", "both.late", "private.late"}));
}

TEST_F(ComponentTest, DeactivationDisablesTheWholeTreeAndReactivationEnables) {
  gCalls.clear();
  auto& parent = SceneObject::Create("parent");
  auto& child = SceneObject::Create("child");
  child.SetParent(&parent);
  child.AddComponent<Recorder>("c");
  gCalls.clear();
  parent.SetActive(false);
  // The child's own flag stays true while the inactive parent makes it inactive in the hierarchy.
  // This is why reactivating the parent alone is enough to enable the child again.
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_TRUE(child.ActiveSelf());
  // A frame passes while the tree is inactive. The final list holds no start, frame or late entry,
  // which shows that the walk skipped the child.
  Frames(1);
  parent.SetActive(true);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.disable", "c.enable"}));
}

TEST_F(ComponentTest, ComponentOnInactiveObjectIsCreatedWhenActivated) {
  gCalls.clear();
  auto& object = SceneObject::Create("dormant");
  object.SetActive(false);
  object.AddComponent<Recorder>();
  EXPECT_TRUE(gCalls.empty());
  object.SetActive(true);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r.create", "r.enable"}));
}

TEST_F(ComponentTest, ThrowingCallbackIsLoggedAndTheLoopGoesOn) {
  gCalls.clear();
  // The throwing object is made before the good one, so an exception that left the walk would keep
  // the recorder from its frames.
  SceneObject::Create("bad").AddComponent<Thrower>();
  SceneObject::Create("good").AddComponent<Recorder>("g");
  Frames(2);
  const auto errors = log_.Texts(LogType::Exception);
  // Two frames give two entries, one per throw. This is an ASSERT because the lines below index
  // the first entry.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
  EXPECT_NE(errors[0].find("Thrower"), std::string::npos);
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "g.frame1"), gCalls.end());
}

TEST_F(ComponentTest, HandlesReadNullOnceDestroyedAndNeverAliasANewObject) {
  auto& object = SceneObject::Create("a");
  auto& component = object.AddComponent<Recorder>();
  const Handle<SceneObject> objectHandle = object.GetHandle();
  const Handle<Component> componentHandle = component.GetHandle();
  object.Destroy();
  EXPECT_TRUE(objectHandle);  // deferred until the end of the frame
  Frames(1);
  EXPECT_FALSE(objectHandle);
  EXPECT_FALSE(componentHandle);
  auto& reused = SceneObject::Create("b");  // may take the freed slot
  // The old handle must stay null even if the new object sits in the same slot, otherwise it would
  // silently refer to a different object.
  EXPECT_FALSE(objectHandle);
  EXPECT_EQ(reused.GetHandle().Get(), &reused);
}

TEST_F(ComponentTest, ImmediateDestructionOfAComponentLeavesItsObject) {
  gCalls.clear();
  auto& object = SceneObject::Create("a");
  auto& component = object.AddComponent<Recorder>();
  const auto handle = component.GetHandle();
  // The effect shows before any frame runs, unlike with Destroy. The reference is not used after
  // this point; only the handle taken earlier is.
  component.DestroyImmediate();
  EXPECT_FALSE(handle);
  EXPECT_TRUE(object.Components().empty());
  EXPECT_EQ(gCalls.back(), "r.destroy");
  Frames(1);  // no frame callback for the destroyed component
  EXPECT_EQ(gCalls.back(), "r.destroy");
}

TEST_F(ComponentTest, DestroyingAParentDestroysItsChildren) {
  auto& parent = SceneObject::Create("parent");
  auto& child = SceneObject::Create("child");
  child.SetParent(&parent);
  const auto childHandle = child.GetHandle();
  parent.DestroyImmediate();
  EXPECT_FALSE(childHandle);
  EXPECT_EQ(engine_->ObjectCount(), 0u);
}

TEST_F(ComponentTest, ComponentAddedDuringAFrameStartsOnTheNextFrame) {
  gCalls.clear();
  struct Spawner : Component {
    void OnFrame(const FrameStep&) override {
      // Without this guard the second frame would add another recorder, and its create and enable
      // entries would break the last comparison.
      if (!spawned) Owner().AddComponent<Recorder>("late");
      spawned = true;
    }
    bool spawned = false;
  };
  SceneObject::Create("s").AddComponent<Spawner>();
  Frames(1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"late.create", "late.enable"}));
  gCalls.clear();
  Frames(1);
  // The new component starts in frame 1 and reports the engine's frame number, not a count of its
  // own, so no "late.frame0" ever appears.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"late.start", "late.frame1", "late.late1"}));
}

TEST_F(ComponentTest, QuitRunsEveryQuitHookOnce) {
  gCalls.clear();
  SceneObject::Create("a").AddComponent<Recorder>("a");
  int quitting = 0;
  auto token = Application::Quitting().Subscribe([&](const QuitInfo& q) {
    quitting++;
    EXPECT_EQ(q.exitCode, 7);
  });
  // The quit is asked for before Run is entered, and Run still returns its code. The direct Quit
  // on the engine afterwards must not run the hooks a second time.
  Application::Quit(7);
  EXPECT_EQ(engine_->Run({}), 7);
  engine_->Quit();
  // The callback holds a reference to the local counter, so it has to be removed before the test
  // returns.
  Application::Quitting().Unsubscribe(token);
  EXPECT_EQ(quitting, 1);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "a.quit7"), 1);
}

TEST_F(ComponentTest, RunStopsAfterTheFrameLimit) {
  struct Counter : Component {
    void OnFrame(const FrameStep&) override { ++frames; }
    int frames = 0;
  };
  auto& counter = SceneObject::Create("c").AddComponent<Counter>();
  RunOptions options;
  options.maxFrames = 5;
  options.framesPerSecond = 0;
  // Reaching the frame limit is not a quit with a code, so the result is 0.
  EXPECT_EQ(engine_->Run(options), 0);
  EXPECT_EQ(counter.frames, 5);
  EXPECT_EQ(Time::FrameCount(), 5);
}

TEST_F(ComponentTest, FindsActiveObjectsAndComponentsOnly) {
  auto& a = SceneObject::Create("target");
  auto& b = SceneObject::Create("target");
  // The inactive object was created first under the same name, so a search that simply took the
  // first match would return the wrong one.
  a.SetActive(false);
  EXPECT_EQ(SceneObject::Find("target"), &b);
  EXPECT_EQ(SceneObject::Find("missing"), nullptr);

  auto& disabled = a.AddComponent<Recorder>();
  EXPECT_EQ(FindActiveComponent<Recorder>(), nullptr);
  a.SetActive(true);
  // The object is active by now and only the component is off, so this covers the second reason
  // for a component to be passed over.
  disabled.SetEnabled(false);
  EXPECT_EQ(FindActiveComponent<Recorder>(), nullptr);
  auto& live = b.AddComponent<Recorder>();
  EXPECT_EQ(FindActiveComponent<Recorder>(), &live);
}

TEST_F(ComponentTest, TimeAdvancesWithTheScale) {
  Frames(2);
  // The fixture's frame is 1/60 s. Two frames at full scale and one at half scale give 2/60 +
  // 0.5/60 = 2.5/60 of game time, while the unscaled step stays 1/60.
  EXPECT_NEAR(Time::GameTime(), 2.0 / 60, 1e-6);
  Time::SetTimeScale(0.5f);
  Frames(1);
  EXPECT_NEAR(Time::DeltaTime(), 0.5 / 60, 1e-6);
  EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0 / 60, 1e-6);
  EXPECT_NEAR(Time::GameTime(), 2.5 / 60, 1e-6);
  EXPECT_THROW(Time::SetTimeScale(-1), std::invalid_argument);
}

}  // namespace
}  // namespace keelson::engine
