// PreloadJS: every script of a label into JsManager's cache, from a real content folder.
#include "script/preload_js.h"

#include "script_host_fixture.h"

namespace keelson::testing {
namespace {

using Cache = decltype(JsManager::jscache);

class PreloadJSTest : public ScriptHostTest {
 protected:
  engine::Task<bool> Preload(std::string label) {
    engine::Task<bool> task = Keelson::PreloadJS(std::move(label));
    AwaitTask(task);
    return task;
  }
};

TEST_F(PreloadJSTest, KeysAreAssetNamesWithJsAndTheLoadIsReleased) {
  Write("bundle.js", "require('util')");
  Write("util.js", "exports.u = 1;");
  Write("story/chapter.js", "exports.c = 2;");  // the name carries no folder
  Write("config/fleet.json", "{}");             // another label
  StartContent();
  Manager().jscache = {{"stale.js", "old"}};

  ASSERT_TRUE(Preload("JS").Result());
  EXPECT_EQ(Manager().jscache, (Cache{{"bundle.js", "require('util')"},
                                      {"chapter.js", "exports.c = 2;"},
                                      {"util.js", "exports.u = 1;"}}));
  EXPECT_EQ(assets::ContentSystem::Current().LoadedAssetCount(), 0u);
}

TEST_F(PreloadJSTest, ALabelThatYieldsNothingCompletesFalseAndLeavesTheCache) {
  Write("bundle.js", "1");
  StartContent();
  Manager().jscache = {{"kept.js", "kept"}};
  EXPECT_FALSE(Preload("NoSuchLabel").Result());
  EXPECT_EQ(Manager().jscache, (Cache{{"kept.js", "kept"}}));
}

TEST_F(PreloadJSTest, TwoScriptsOfOneNameFailNamingTheKeyAndKeepTheLoad) {
  Write("a/util.js", "first");
  Write("b/util.js", "second");
  Write("bundle.js", "bundle");
  StartContent();
  Manager().jscache = {{"stale.js", "old"}};

  const engine::Task<bool> task = Preload("JS");
  ASSERT_TRUE(task.IsFaulted());
  try {
    task.Result();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "PreloadJS: the script cache already holds the key util.js (two scripts of the label are "
                 "named util)");
  }
  // Cleared, then filled in the load's order up to the duplicate.
  EXPECT_EQ(Manager().jscache, (Cache{{"util.js", "first"}}));
  EXPECT_GT(assets::ContentSystem::Current().LoadedAssetCount(), 0u);
}

}  // namespace
}  // namespace keelson::testing
