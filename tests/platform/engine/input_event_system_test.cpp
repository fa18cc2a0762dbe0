// The input event system turns the frame's touches and keys into pointer events while it and its
// module are enabled; the first live system is the current one.
#include "platform/engine/input_event_system.h"

#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/engine/scene_object.h"
#include "support/engine_fixture.h"
#include "support/numbered.h"

namespace keelson::engine {
namespace {

using keelson::testing::Numbered;

// The names are indexed by the enum's value, so their order must match the order of
// PointerEventKind. A new kind needs an entry here, as nothing checks the range.
const char* KindName(PointerEventKind kind) {
  static const char* names[] = {"Down", "Move", "Up", "Click", "Submit", "Cancel"};
  return names[static_cast<int>(kind)];
}

class InputEventSystemTest : public keelson::testing::EngineTest {
 protected:
  InputEventSystemTest() {
    InstallInput(*engine_);
    // The subscription list is static and outlives the fixture, while the callback holds this, so
    // the token is kept for the destructor to unsubscribe with.
    token_ = InputEventSystem::PointerEvents().Subscribe([this](const PointerEvent& e) {
      std::string line = KindName(e.kind);
      // Submit and Cancel come from keys and carry a negative touch id, so their line is the bare
      // name. A touch line also gives the position and where the press began, as in "Move 0
      // 105,206 from 100,200".
      if (e.touchId >= 0) {
        line += Numbered(" ", e.touchId) + Numbered(" ", int(e.position.x)) + Numbered(",", int(e.position.y)) +
                Numbered(" from ", int(e.pressPosition.x)) + Numbered(",", int(e.pressPosition.y));
      }
      seen_.push_back(line);
    });
  }
  ~InputEventSystemTest() override {
    InputEventSystem::PointerEvents().Unsubscribe(token_);
    Frames(1);  // nothing held into the next test: the input state is the process's
  }

  // Both components are needed: the system alone delivers nothing without an enabled module beside
  // it.
  SceneObject& MakeSystem(const std::string& name = "EventSystem") {
    SceneObject& object = SceneObject::Create(name);
    object.AddComponent<InputEventSystem>();
    object.AddComponent<StandardInputModule>();
    return object;
  }
  // Hands over the lines and leaves the list empty, so each expectation covers just the events
  // since the one before.
  std::vector<std::string> Take() { return std::exchange(seen_, {}); }

  std::vector<std::string> seen_;
  CallbackList<const PointerEvent&>::Token token_ = 0;
};

TEST_F(InputEventSystemTest, TouchesBecomePointerEventsWithClicksWithinTheSlop) {
  MakeSystem();
  Input::Queue(TouchEvent{0, TouchPhase::Began, {100, 200}});
  Input::Queue(TouchEvent{1, TouchPhase::Began, {300, 300}});
  Frames(1);
  // Two touches are down at once, and each keeps its own press position, so the later events must
  // pair up by id.
  EXPECT_EQ(Take(), (std::vector<std::string>{"Down 0 100,200 from 100,200", "Down 1 300,300 from 300,300"}));
  Input::Queue(TouchEvent{0, TouchPhase::Moved, {105, 206}});
  // An offset of 6,7 is about 9.2 in a straight line, which still counts as a click, while 11 for
  // the other touch does not. The limit therefore lies between those two.
  Input::Queue(TouchEvent{0, TouchPhase::Ended, {106, 207}});  // 6, 7 away: a click
  Input::Queue(TouchEvent{1, TouchPhase::Ended, {300, 311}});  // 11 away: no click
  Input::Queue(TouchEvent{2, TouchPhase::Began, {10, 10}});
  Input::Queue(TouchEvent{2, TouchPhase::Canceled, {10, 10}});  // cancelled in place: no click
  Input::Queue(TouchEvent{7, TouchPhase::Ended, {1, 1}});       // never began: nothing
  // Keys are turned into events after the touches of the frame. The "Cancel" at the end of the
  // list below comes from Escape; the cancelled touch 2 shows up as an "Up" without a click.
  Input::Queue(KeyEvent{"Return", true});
  Input::Queue(KeyEvent{"Escape", true});
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Move 0 105,206 from 100,200", "Up 0 106,207 from 100,200",
                                              "Click 0 106,207 from 100,200", "Up 1 300,311 from 300,300",
                                              "Down 2 10,10 from 10,10", "Up 2 10,10 from 10,10", "Submit",
                                              "Cancel"}));
  // The releases are only queued here. The frame run by the fixture's destructor delivers them, so
  // neither key is still held when the next test starts.
  Input::Queue(KeyEvent{"Return", false});
  Input::Queue(KeyEvent{"Escape", false});
}

TEST_F(InputEventSystemTest, OnlyTheCurrentEnabledSystemWithAnEnabledModuleDelivers) {
  EXPECT_EQ(InputEventSystem::Current(), nullptr);
  SceneObject& first = MakeSystem("first");
  SceneObject& second = MakeSystem("second");
  EXPECT_EQ(InputEventSystem::Current(), first.GetComponent<InputEventSystem>());
  // A touch that begins and ends in place within one frame gives Down, Up and Click, so 3 means
  // one system delivered. Two would have given 6.
  auto tap = [this] {
    Input::Queue(TouchEvent{0, TouchPhase::Began, {5, 5}});
    Input::Queue(TouchEvent{0, TouchPhase::Ended, {5, 5}});
    Frames(1);
    return Take().size();
  };
  EXPECT_EQ(tap(), 3u);  // one system delivers, not both

  first.GetComponent<InputEventSystem>()->SetEnabled(false);
  EXPECT_EQ(InputEventSystem::Current(),
            first.GetComponent<InputEventSystem>());  // disabled is still current
  // The disabled first system keeps its place and the second does not step in, so nothing at all
  // is delivered.
  EXPECT_EQ(tap(), 0u);
  EXPECT_EQ(Input::FrameTouches().size(), 2u);  // the input itself still arrived
  first.GetComponent<InputEventSystem>()->SetEnabled(true);
  first.GetComponent<StandardInputModule>()->SetEnabled(false);
  EXPECT_EQ(tap(), 0u);
  // Deactivating the whole object does not pass the role on either.
  first.SetActive(false);
  EXPECT_EQ(tap(), 0u);

  // Destruction is what makes the next system current. The pointer to the first one must not be
  // used from here on.
  first.DestroyImmediate();
  EXPECT_EQ(InputEventSystem::Current(), second.GetComponent<InputEventSystem>());
  EXPECT_EQ(tap(), 3u);
  second.DestroyImmediate();
  EXPECT_EQ(InputEventSystem::Current(), nullptr);
  EXPECT_EQ(tap(), 0u);
}

}  // namespace
}  // namespace keelson::engine
