// What a snapshot of the UI takes away again: packages registered, objects put on the root and tweens
// started after it, but neither what was there before nor what a scene's panel shows.
#include "platform/ui/ui_snapshot.h"

#include <gtest/gtest.h>

#include "platform/engine/scene_object.h"
#include "platform/tween/tween_system.h"
#include "platform/ui/factory.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_stage.h"
#include "support/engine_fixture.h"
#include "ui_test_support.h"

namespace keelson::ui {
namespace {

std::string PackageText(const char* id, const char* name) {
  return std::string(R"({"id": ")") + id + R"(", "name": ")" + name +
         R"(", "items": [{"id": "cmp001", "type": "component", "name": "Screen"}]})";
}

// The package registry outlives the engine of a test, so TearDown empties it; otherwise the ids
// used here would still be taken in the next test.
class UiSnapshotTest : public keelson::testing::EngineTest {
 protected:
  void SetUp() override { stage_ = &UiStage::AddTo(*engine_); }
  void TearDown() override { PackageRegistry::Main().RemoveAll(); }
  // The name is what RootNames lists, so it should differ from the others on the root.
  std::shared_ptr<Object> OnRoot(const char* name) {
    auto o = std::make_shared<Object>();
    o->SetName(name);
    stage_->GetRoot().AddChild(o);
    return o;
  }
  // Names come in child order, so comparisons also check that the order is kept.
  std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < stage_->GetRoot().NumChildren(); ++i)
      names.push_back(stage_->GetRoot().ChildAt(i)->Name());
    return names;
  }
  // Not owned: the stage was added to the engine, so the pointer holds only as long as that
  // engine.
  UiStage* stage_ = nullptr;
};

// Each kind of thing exists twice, once from before Take and once from after it, so the test sees
// both what is released and what is kept.
TEST_F(UiSnapshotTest, ReleasesWhatWasAddedSinceButPanelsAndWhatWasThere) {
  auto& registry = PackageRegistry::Main();
  registry.AddPackage(testing::Bytes(PackageText("old00001", "Old")), "");
  OnRoot("before");
  tween::TweenRunner& tweens = *tween::TweenSystem::Active();
  // Ten seconds, and no frame is stepped, so neither tween can end by itself: an inactive one was
  // stopped by the release.
  auto running = tweens.Play(tween::Tween::Interval(10));
  const UiSnapshot snapshot = UiSnapshot::Take();
  auto started = tweens.Play(tween::Tween::Interval(10));

  registry.AddPackage(testing::Bytes(PackageText("new00001", "New")), "");
  auto added = OnRoot("added");
  // The panel comes after the snapshot too, and its screen sits on the root just like "added", but
  // it belongs to a scene object and has to stay.
  auto& panel = engine::SceneObject::Create("hud").AddComponent<UiPanel>();
  panel.SetUrl("ui://new00001cmp001");
  ASSERT_NE(panel.Ui(), nullptr);
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"before", "added", "Screen"}));

  snapshot.ReleaseAdded();
  // Screen stays on the root even though the package it was built from is unregistered by the same
  // call.
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"before", "Screen"}));
  EXPECT_EQ(added->Parent(), nullptr);
  EXPECT_NE(registry.ByName("Old"), nullptr);
  EXPECT_EQ(registry.ByName("New"), nullptr);
  EXPECT_TRUE(running->IsActive());
  EXPECT_FALSE(started->IsActive());
  // The next script registers the package again.
  EXPECT_NO_THROW(registry.AddPackage(testing::Bytes(PackageText("new00001", "New")), ""));
}

}  // namespace
}  // namespace keelson::ui
