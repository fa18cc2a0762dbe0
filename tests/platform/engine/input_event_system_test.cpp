// The input event system is the gate of pointer input: the first live system is the current one,
// and while one is current, pointer input flows only while it and its module are active and enabled.
#include "platform/engine/input_event_system.h"

#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/engine/scene_object.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

using InputEventSystemTest = keelson::testing::EngineTest;

SceneObject& MakeSystem(const std::string& name) {
  SceneObject& object = SceneObject::Create(name);
  object.AddComponent<InputEventSystem>();
  object.AddComponent<StandardInputModule>();
  return object;
}

TEST_F(InputEventSystemTest, OnlyTheCurrentEnabledSystemWithAnEnabledModuleLetsPointerInputThrough) {
  InstallInput(*engine_);
  EXPECT_EQ(InputEventSystem::Current(), nullptr);
  EXPECT_TRUE(InputEventSystem::PointerInputOn());  // no gate: it flows
  SceneObject& first = MakeSystem("first");
  SceneObject& second = MakeSystem("second");
  EXPECT_EQ(InputEventSystem::Current(), first.GetComponent<InputEventSystem>());
  EXPECT_TRUE(InputEventSystem::PointerInputOn());

  first.GetComponent<InputEventSystem>()->SetEnabled(false);
  EXPECT_EQ(InputEventSystem::Current(),
            first.GetComponent<InputEventSystem>());  // disabled is still current
  EXPECT_FALSE(InputEventSystem::PointerInputOn());
  Input::Queue(TouchEvent{0, TouchPhase::Began, {5, 5}});
  Input::Queue(TouchEvent{0, TouchPhase::Ended, {5, 5}});
  Frames(1);
  EXPECT_EQ(Input::FrameTouches().size(), 2u);  // the input itself still arrives
  first.GetComponent<InputEventSystem>()->SetEnabled(true);
  first.GetComponent<StandardInputModule>()->SetEnabled(false);
  EXPECT_FALSE(InputEventSystem::PointerInputOn());
  first.GetComponent<StandardInputModule>()->SetEnabled(true);
  first.SetActive(false);
  EXPECT_FALSE(InputEventSystem::PointerInputOn());

  first.DestroyImmediate();
  EXPECT_EQ(InputEventSystem::Current(), second.GetComponent<InputEventSystem>());
  EXPECT_TRUE(InputEventSystem::PointerInputOn());
  second.DestroyImmediate();
  EXPECT_EQ(InputEventSystem::Current(), nullptr);
}

}  // namespace
}  // namespace keelson::engine
