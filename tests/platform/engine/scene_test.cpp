/*
 * Checks which scene an object belongs to and what becomes of it when scenes are loaded, unloaded
 * or reparented across. New objects go to the active scene, or to the scene being loaded when they
 * are made in its setup callback. Objects marked as survivors move to the persistent scene, which
 * a single load leaves alone. The tests hold handles to objects that may be destroyed, because a
 * handle turns false where a plain reference would dangle.
 */
#include <gtest/gtest.h>

#include "platform/engine/scene.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

using SceneTest = keelson::testing::EngineTest;

TEST_F(SceneTest, SingleLoadDestroysAllButSurvivors) {
  auto& doomed = SceneObject::Create("doomed");
  auto& keeper = SceneObject::Create("keeper");
  auto& keptChild = SceneObject::Create("keptChild");
  keptChild.SetParent(&keeper);
  // Called on the child, yet the parent must survive as well: the checks below find it alive in
  // the persistent scene.
  keptChild.MarkSurviveSceneChanges();  // marks its whole tree
  const auto doomedHandle = doomed.GetHandle();
  const auto keeperHandle = keeper.GetHandle();

  Scene& next = SceneManager::Load("Harbour", SceneLoadMode::Single,
                                   [](Scene&) { SceneObject::Create("dock"); });
  EXPECT_FALSE(doomedHandle);
  ASSERT_TRUE(keeperHandle);
  EXPECT_TRUE(keeperHandle->GetScene().IsPersistent());
  EXPECT_EQ(&SceneManager::Active(), &next);
  ASSERT_EQ(next.Roots().size(), 1u);
  EXPECT_EQ(next.Roots()[0]->Name(), "dock");
  // Comparing addresses shows that the very same object survived, not a new one of the same name.
  EXPECT_EQ(SceneObject::Find("keptChild"), &keptChild);
}

TEST_F(SceneTest, AdditiveLoadKeepsTheActiveSceneAndUnloadDestroysItsObjects) {
  Scene& main = SceneManager::Active();
  auto& stay = SceneObject::Create("stay");
  Scene& extra = SceneManager::Load("Weather", SceneLoadMode::Additive,
                                    [](Scene&) { SceneObject::Create("cloud"); });
  // An additive load does not change the active scene, although the object made in its callback
  // belongs to the new one.
  EXPECT_EQ(&SceneManager::Active(), &main);
  auto* cloud = SceneObject::Find("cloud");
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(&cloud->GetScene(), &extra);
  const auto cloudHandle = cloud->GetHandle();
  const auto extraHandle = extra.GetHandle();
  SceneManager::Unload(extra);
  EXPECT_FALSE(cloudHandle);
  EXPECT_FALSE(extraHandle);
  EXPECT_EQ(SceneObject::Find("stay"), &stay);
  EXPECT_THROW(SceneManager::Unload(SceneManager::Persistent()), std::invalid_argument);
}

TEST_F(SceneTest, UnloadingTheActiveSceneLeavesSomewhereForNewObjects) {
  // With its active scene gone, the manager must still offer an ordinary scene, so that new
  // objects do not end up among the persistent ones.
  SceneManager::Unload(SceneManager::Active());
  auto& object = SceneObject::Create("orphan");
  EXPECT_FALSE(object.GetScene().IsPersistent());
}

TEST_F(SceneTest, ReparentingMovesBetweenScenesAndRefusesCycles) {
  auto& boot = SceneObject::Create("Boot");
  boot.MarkSurviveSceneChanges();
  auto& child = SceneObject::Create("child");
  // The child was made in the active scene and follows its new parent into the persistent one.
  child.SetParent(&boot);
  EXPECT_TRUE(child.GetScene().IsPersistent());
  EXPECT_EQ(boot.Children().size(), 1u);
  // The child is already below boot, so this would close a loop in the tree.
  EXPECT_THROW(boot.SetParent(&child), std::invalid_argument);
  // A null parent detaches the child and makes it a root.
  child.SetParent(nullptr);
  EXPECT_TRUE(boot.Children().empty());
  EXPECT_EQ(child.Parent(), nullptr);
}

TEST_F(SceneTest, ChildrenKeepTheirOrder) {
  auto& parent = SceneObject::Create("p");
  std::vector<std::string> names;
  for (const char* name : {"a", "b", "c"}) SceneObject::Create(name).SetParent(&parent);
  for (auto* c : parent.Children()) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SceneTest, HideFlagsAreKept) {
  auto& hidden = SceneObject::Create("hidden");
  hidden.SetHideFlags(HideInHierarchy);
  // Compares the raw bits, which pins the flag's numeric value at 1.
  EXPECT_EQ(hidden.GetHideFlags(), 1u);
}

}  // namespace
}  // namespace keelson::engine
