#include "content/resource_manager.h"

#include <gtest/gtest.h>

#include "core/global_scene_behavior.h"
#include "fixtures/content_fixture.h"
#include "platform/assets/component_registry.h"
#include "platform/engine/time.h"

namespace Keelson {
namespace {

using keelson::assets::ContentError;
using keelson::assets::OperationStatus;

// An empty component that the sloop template names by the string "Marker", so finding it on an
// instance proves that the template's component list was applied.
class Marker : public keelson::engine::Component {};

class ResourceManagerTest : public keelson::testing::ContentTest {
 protected:
  void SetUp() override {
    // The registry maps the type string in a template to a C++ class, so the name here must match
    // the one in sloop.template.
    keelson::assets::ComponentRegistry::Global().Register<Marker>("Marker");
    Write("src/bundle.js", "require('util')");
    Write("src/util.js", "export {}");
    Write("src/config/item.json", R"({"sword": 1})");
    Write("src/config/ship.json", R"({"sloop": 2})");
    Write("src/tables/special.json", R"({"rare": true})");
    Write("src/boats/sloop.template", R"({"object": {"name": "Sloop", "components": [{"type": "Marker"}]}})");
    Write("src/scenes/Harbor.scene", R"({"objects": [{"name": "Dock"}]})");
    // The first rule gives tables/special.json the address Config_special, without an extension.
    // The second names a scene after its file stem, so scenes/Harbor.scene is loaded as "Harbor".
    // Files matched by neither rule keep their default addresses, such as util.js or
    // Config_item.json.
    Write("src/content.json", R"({"rules": [
        {"glob": "tables/special.json", "address": "Config_special"},
        {"glob": "scenes/*.scene", "address": "{stem}"}]})");
    StartContent(temp_ / "src");
    // Leaves system_ moved from, so the tests reach the system through System().
    keelson::assets::ContentSystem::Install(std::move(system_));
  }
  void TearDown() override { keelson::assets::ContentSystem::Uninstall(); }
  keelson::assets::ContentSystem& System() { return keelson::assets::ContentSystem::Current(); }
};

TEST_F(ResourceManagerTest, ConfigTablesFollowTheirTwoKeySchemes) {
  // The key is the address without its Config_ prefix: "special" loads Config_special and
  // "ship.json" loads Config_ship.json.
  auto special = ResourceManager::LoadConfigAsset("special");
  AwaitTask(special);
  auto shipOnly = ResourceManager::LoadConfigAsset("ship.json");
  AwaitTask(shipOnly);
  ASSERT_NE(ResourceManager::LoadConfig("ship.json"), nullptr);  // Config_ship.json, stored under ship.json
  auto firstShip = ResourceManager::LoadConfig("ship.json");

  auto bulk = ResourceManager::LoadAllConfigBytes();
  AwaitTask(bulk);
  bulk.Result();
  ASSERT_NE(ResourceManager::LoadConfig("item.json"), nullptr);
  EXPECT_EQ(ResourceManager::LoadConfig("item.json")->Text(), R"({"sword": 1})");
  EXPECT_EQ(ResourceManager::LoadConfig("ship.json"), firstShip);  // the same loaded asset, now held twice
  // The extension is part of the key when the address has one, so "item" finds nothing although
  // "item.json" is loaded.
  EXPECT_EQ(ResourceManager::LoadConfig("item"), nullptr);
  ASSERT_NE(ResourceManager::LoadConfig("special"), nullptr);  // kept by the bulk load
  // One reference comes from the single load and one from the bulk load, both on the same asset.
  EXPECT_EQ(System().ReferenceCount(firstShip), 2);

  // Drops the table entry at once but gives back just one reference, taking the count from 2 to 1.
  // The key is then unknown, which is why a second release throws even though the asset is still
  // held.
  ResourceManager::ReleaseConfigAsset("ship.json");
  EXPECT_EQ(ResourceManager::LoadConfig("ship.json"), nullptr);
  EXPECT_EQ(System().ReferenceCount(firstShip), 1);
  EXPECT_THROW(ResourceManager::ReleaseConfigAsset("ship.json"), ContentError);
  EXPECT_NE(ResourceManager::LoadConfig("item.json"), nullptr);
  EXPECT_EQ(ResourceManager::GetStatusSummary(), "");
}

TEST_F(ResourceManagerTest, SingleLoadersAndTheirRelease) {
  auto text = ResourceManager::LoadTextAsset("util.js");
  AwaitTask(text);
  ASSERT_NE(text.Result(), nullptr);
  EXPECT_EQ(text.Result()->Text(), "export {}");
  ResourceManager::ReleaseAddressGO(text.Result());
  EXPECT_EQ(System().LoadedAssetCount(), 0u);
  // The finished task still holds the pointer, so the same asset can be passed in again; with no
  // reference left to give back, the release throws.
  EXPECT_THROW(ResourceManager::ReleaseAddressGO(text.Result()), ContentError);

  auto bytes = ResourceManager::LoadTextBytes("Config_item.json");
  AwaitTask(bytes);
  std::vector<uint8_t> copy = bytes.Result();
  EXPECT_EQ(std::string(copy.begin(), copy.end()), R"({"sword": 1})");
  EXPECT_EQ(System().LoadedAssetCount(), 0u);  // only the copy stays

  auto none = ResourceManager::LoadTextBytes("nothing.txt");
  AwaitTask(none);
  // A missing address faults the task here, because a byte vector has no null to return.
  // LoadSprite below completes normally and reports the same failure as a null result.
  EXPECT_TRUE(none.IsFaulted());
  EXPECT_THROW(none.Result(), ContentError);

  auto missing = ResourceManager::LoadSprite("nothing.png");
  AwaitTask(missing);
  EXPECT_EQ(missing.Result(), nullptr);

  auto sloop = ResourceManager::LoadTemplate("boats/sloop.template");
  AwaitTask(sloop);
  ASSERT_NE(sloop.Result(), nullptr);
  auto& instance = sloop.Result()->Instantiate();
  EXPECT_NE(instance.GetComponent<Marker>(), nullptr);
  // Gives back the template's reference while the instance made from it has not been destroyed;
  // the instance does not count as a loaded asset.
  ResourceManager::ReleaseAddressGO(sloop.Result());
  EXPECT_EQ(System().LoadedAssetCount(), 0u);
}

TEST_F(ResourceManagerTest, LabelLoadForTheScriptPreload) {
  auto scripts = ResourceManager::LoadAllTextAssets("JS");
  AwaitTask(scripts);
  // The task yields the load itself rather than the assets, so the caller can check its status and
  // later release everything with one call.
  TextAssetsLoad load = scripts.Result();
  ASSERT_EQ(load.Status(), OperationStatus::Succeeded);
  std::vector<std::string> entries;
  for (const auto& asset : load.Result()) entries.push_back(asset->Name() + ".js=" + asset->Text());
  // Asset names come without the extension, hence the ".js" added above. The comparison also fixes
  // the order, bundle before util.
  EXPECT_EQ(entries, (std::vector<std::string>{"bundle.js=require('util')", "util.js=export {}"}));
  ResourceManager::ReleaseLoad(load);
  EXPECT_EQ(System().LoadedAssetCount(), 0u);

  auto nothing = ResourceManager::LoadAllTextAssets("NoSuchLabel");
  AwaitTask(nothing);
  // An unknown label does not fault the task: the caller has to look at the status, and the list
  // is empty.
  EXPECT_EQ(nothing.Result().Status(), OperationStatus::Failed);
  EXPECT_TRUE(nothing.Result().Result().empty());
}

TEST_F(ResourceManagerTest, LoadSceneLogsReportsProgressThroughTheHookAndUnloads) {
  auto* hook = GlobalSceneBehavior::Inst();
  // The hook is shared by the whole process and may already hold callbacks, so the test compares
  // with this starting count instead of with zero.
  size_t before = hook->CallbackCount();
  std::vector<std::pair<int64_t, float>> calls;
  auto load = ResourceManager::LoadScene("Harbor", SceneLoadMode::Additive, [&](float p) {
    // Records the frame with each value, so that two reports within one frame can be told apart
    // below.
    calls.emplace_back(keelson::engine::Time::FrameCount(), p);
  });
  // The entry is there as soon as LoadScene returns, before any frame has run.
  EXPECT_EQ(hook->CallbackCount(), before + 1);
  AwaitTask(load);
  EXPECT_EQ(hook->CallbackCount(), before);
  // Taken at completion and compared after three more frames, to show that the callback is no
  // longer called.
  size_t callsAtCompletion = calls.size();
  Frames(3);
  EXPECT_EQ(calls.size(), callsAtCompletion);  // never after completion
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_GE(calls[i].second, 0.0f);
    EXPECT_LE(calls[i].second, 1.0f);
    if (i > 0) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);  // at most once a frame
    }
  }
  EXPECT_EQ(log_.Texts(keelson::engine::LogType::Log)[0], "load :Harbor");

  SceneInstance scene = load.Result();
  EXPECT_TRUE(scene.IsActivated());  // the defaults: active on load
  ASSERT_NE(scene.Scene(), nullptr);
  EXPECT_EQ(scene.Scene()->Name(), "Harbor");

  auto unload = ResourceManager::UnloadScene(scene);
  AwaitTask(unload);
  // The unload hands back an instance whose scene is null; the lookup by name below confirms that
  // the scene itself is gone.
  EXPECT_EQ(unload.Result().Scene(), nullptr);
  EXPECT_EQ(keelson::engine::SceneManager::FindByName("Harbor"), nullptr);

  // Without a callback the hook entry still comes and goes; a failed load removes it too.
  auto quiet = ResourceManager::LoadScene("Harbor", SceneLoadMode::Single);
  EXPECT_EQ(hook->CallbackCount(), before + 1);
  AwaitTask(quiet);
  EXPECT_EQ(hook->CallbackCount(), before);
  EXPECT_TRUE(quiet.Result().IsActivated());
  // The callback fails the test if it is called at all: a scene that cannot be found must report
  // no progress.
  auto missing = ResourceManager::LoadScene("Missing", SceneLoadMode::Single, [](float) { FAIL(); });
  AwaitTask(missing);
  EXPECT_EQ(hook->CallbackCount(), before);
  EXPECT_FALSE(missing.Result().Valid());
  // Single mode would replace the open scenes, but a failed load must leave Harbor in place.
  EXPECT_NE(keelson::engine::SceneManager::FindByName("Harbor"), nullptr);
}

}  // namespace
}  // namespace Keelson
