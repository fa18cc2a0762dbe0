/*
 * Checks that setting a layer on an object reaches its children and grandchildren, and leaves an
 * object outside the tree on its old layer.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "util/game_utility.h"

namespace {

using keelson::engine::SceneObject;
using GameUtilityLayer = keelson::testing::EngineTest;

TEST_F(GameUtilityLayer, SetsTheWholeTreeInactiveObjectsIncluded) {
  auto& root = SceneObject::Create("root");
  auto& child = SceneObject::Create("child");
  auto& grandchild = SceneObject::Create("grandchild");
  child.SetParent(&root);
  grandchild.SetParent(&child);
  // The middle object is switched off, so a walk that skipped inactive objects would miss child
  // and, with it, grandchild.
  child.SetActive(false);
  auto& outside = SceneObject::Create("outside");

  GameUtility::SetLayerRecursively(&root, 5);
  EXPECT_EQ(root.Layer(), 5);
  EXPECT_EQ(child.Layer(), 5);
  EXPECT_EQ(grandchild.Layer(), 5);
  EXPECT_EQ(outside.Layer(), 0);
  GameUtility::SetLayerRecursively(nullptr, 5);  // nothing happens
  EXPECT_THROW(GameUtility::SetLayerRecursively(&root, 32), std::out_of_range);
}

}  // namespace
