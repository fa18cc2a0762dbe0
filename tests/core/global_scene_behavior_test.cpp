#include "core/global_scene_behavior.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/engine_fixture.h"

namespace Keelson {
namespace {

using keelson::engine::SceneLoadMode;
using keelson::engine::SceneManager;
using GlobalSceneBehaviorTest = keelson::testing::EngineTest;

TEST_F(GlobalSceneBehaviorTest, InstIsOneHiddenSurvivingComponent) {
  auto* inst = GlobalSceneBehavior::Inst();
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->Owner().Name(), "GlobalSceneBehaviorInst");
  EXPECT_EQ(inst->Owner().GetHideFlags(), 1u);
  EXPECT_EQ(GlobalSceneBehavior::Inst(), inst);
  SceneManager::Load("Next", SceneLoadMode::Single, {});
  EXPECT_EQ(GlobalSceneBehavior::Inst(), inst);
}

TEST_F(GlobalSceneBehaviorTest, DestroyedInstIsRecreatedWithAnEmptyChain) {
  auto* inst = GlobalSceneBehavior::Inst();
  inst->AddUpdate(MakeOnUpdate([] {}));
  inst->Owner().DestroyImmediate();
  auto* fresh = GlobalSceneBehavior::Inst();
  EXPECT_EQ(fresh->CallbackCount(), 0u);
}

TEST_F(GlobalSceneBehaviorTest, ChainRunsInOrderAndTwiceAddedRunsTwice) {
  std::string order;
  auto* inst = GlobalSceneBehavior::Inst();
  auto a = MakeOnUpdate([&] { order += "a"; });
  EXPECT_EQ(inst->AddUpdate(a), a);
  inst->AddUpdate(MakeOnUpdate([&] { order += "b"; }));
  inst->AddUpdate(a);
  Frames(1);
  EXPECT_EQ(order, "aba");
  inst->RemoveUpdate(a);  // the most recent occurrence
  order.clear();
  Frames(1);
  EXPECT_EQ(order, "ab");
}

TEST_F(GlobalSceneBehaviorTest, RemovingNullOrAStrangerChangesNothing) {
  int calls = 0;
  auto* inst = GlobalSceneBehavior::Inst();
  inst->AddUpdate(MakeOnUpdate([&] { ++calls; }));
  inst->RemoveUpdate(nullptr);
  inst->RemoveUpdate(MakeOnUpdate([&] { ++calls; }));  // same code, another callback
  Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(inst->CallbackCount(), 1u);
}

TEST_F(GlobalSceneBehaviorTest, ThrowingCallbackSkipsTheRestOfTheFrameSilently) {
  std::string order;
  auto* inst = GlobalSceneBehavior::Inst();
  inst->AddUpdate(MakeOnUpdate([&] { order += "a"; }));
  inst->AddUpdate(MakeOnUpdate([] { throw std::runtime_error("squall"); }));
  inst->AddUpdate(MakeOnUpdate([&] { order += "c"; }));
  Frames(3);
  EXPECT_EQ(order, "aaa");
  EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(GlobalSceneBehaviorTest, CallbackMayRemoveItselfWhileTheChainRuns) {
  int calls = 0;
  auto* inst = GlobalSceneBehavior::Inst();
  OnUpdate self;
  self = inst->AddUpdate(MakeOnUpdate([&] {
    ++calls;
    inst->RemoveUpdate(self);
  }));
  Frames(2);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Keelson
