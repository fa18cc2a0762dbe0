// Scene records on their own: descriptions parsed in the test, assets put in the table by hand, the
// real engine's scenes; no content system, no threads.
#include "platform/assets/scene_records.h"

#include <gtest/gtest.h>

#include "platform/assets/content_error.h"
#include "support/engine_fixture.h"

namespace keelson::assets {
namespace {

using engine::SceneLoadMode;
using engine::SceneManager;

class SceneRecordsTest : public testing::EngineTest {
 protected:
  // A loaded scene whose description has one object, holding one reference on each of `keys`.
  std::shared_ptr<SceneRecord> Record(const std::string& name, SceneLoadMode mode,
                                      const std::vector<std::string>& keys,
                                      const std::string& objects = R"([{"name": "Object"}])") {
    auto record = std::make_shared<SceneRecord>();
    record->address = "scenes/" + name + ".scene";
    record->name = name;
    record->mode = mode;
    record->description = std::make_shared<const SceneDescription>(
        SceneDescription::Parse(R"({"objects": )" + objects + "}", "scene " + name, false));
    for (const auto& key : keys) {
      if (table_.Acquire(key, [](const std::shared_ptr<Asset>&, const std::exception_ptr&) {}))
        table_.Loaded(key, std::make_shared<TextAsset>(key, ""), {});
      record->heldKeys.push_back(key);
    }
    records_.Add(record);
    return record;
  }
  int References(const std::string& key) {
    int count = 0;
    table_.ForEachLoaded([&](const Asset& asset) {
      if (asset.Name() == key) count = table_.References(asset);
    });
    return count;
  }

  AssetTable table_;
  SceneRecords records_{table_};
};

TEST_F(SceneRecordsTest, ASingleActivationReplacesTheScenesAndTheirAssetsGoBack) {
  auto harbor = Record("Harbor", SceneLoadMode::Single, {"dock", "shared"});
  auto open = Record("Open", SceneLoadMode::Single, {"sea", "shared"});
  auto overlay = Record("Overlay", SceneLoadMode::Additive, {"hud"});
  EXPECT_TRUE(harbor->loaded);
  EXPECT_EQ(References("shared"), 2);

  records_.Activate(harbor);
  ASSERT_NE(harbor->scene.Get(), nullptr);
  EXPECT_EQ(&SceneManager::Active(), harbor->scene.Get());
  EXPECT_EQ(harbor->scene.Get()->Name(), "Harbor");

  records_.Activate(overlay);  // beside it
  EXPECT_EQ(&SceneManager::Active(), harbor->scene.Get());
  EXPECT_NE(overlay->scene.Get(), nullptr);

  records_.Activate(open);  // both go, and so do their references
  EXPECT_EQ(&SceneManager::Active(), open->scene.Get());
  EXPECT_EQ(harbor->scene.Get(), nullptr);
  EXPECT_EQ(overlay->scene.Get(), nullptr);
  EXPECT_TRUE(harbor->unloaded);
  EXPECT_TRUE(overlay->unloaded);
  EXPECT_EQ(References("dock"), 0);
  EXPECT_EQ(References("hud"), 0);
  EXPECT_EQ(References("shared"), 1);
  EXPECT_EQ(References("sea"), 1);
}

TEST_F(SceneRecordsTest, ASceneThatCannotBeBuiltLeavesTheLoadedOnesAsTheyWere) {
  auto harbor = Record("Harbor", SceneLoadMode::Single, {"dock"});
  records_.Activate(harbor);
  auto broken = Record("Broken", SceneLoadMode::Single, {"rope"},
                       R"([{"name": "X", "components": [{"type": "NoSuchComponent"}]}])");
  size_t loadedBefore = SceneManager::Loaded().size();

  EXPECT_THROW(records_.Activate(broken), ContentError);
  EXPECT_FALSE(broken->activated);
  EXPECT_EQ(broken->scene.Get(), nullptr);
  EXPECT_EQ(SceneManager::Loaded().size(), loadedBefore);
  EXPECT_EQ(&SceneManager::Active(), harbor->scene.Get());
  EXPECT_EQ(References("dock"), 1);
  EXPECT_EQ(References("rope"), 1);  // still the record's, for its owner to give back

  records_.Unload(*broken);
  EXPECT_TRUE(broken->unloaded);
  EXPECT_TRUE(broken->heldKeys.empty());
  EXPECT_EQ(References("rope"), 0);
}

TEST_F(SceneRecordsTest, UnloadGivesBackOnceAndAVanishedRecordIsForgotten) {
  auto harbor = Record("Harbor", SceneLoadMode::Additive, {"dock"});
  records_.Activate(harbor);
  SceneManager::Unload(*harbor->scene.Get());
  records_.Unload(*harbor);
  EXPECT_EQ(References("dock"), 0);
  records_.ReleaseVanished();  // already given back: nothing is released twice
  harbor.reset();
  records_.ReleaseVanished();  // a record nobody holds any more is dropped
  EXPECT_EQ(table_.LoadedCount(), 0u);
}

}  // namespace
}  // namespace keelson::assets
