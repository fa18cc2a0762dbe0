// PreloadJS: every script of a label into JsManager's cache, from a real content folder.
#include "script/preload_js.h"

#include "script_host_fixture.h"

namespace keelson::testing {
namespace {

using Cache = decltype(JsManager::jscache);

// Each test writes a content folder, starts the content system over it and compares the whole
// script cache afterwards, so an extra or lost entry fails as surely as a wrong text.
class PreloadJSTest : public ScriptHostTest {
 protected:
  // Hands back the finished task rather than its value, so that a test can look at a fault as well
  // as at a result.
  engine::Task<bool> Preload(std::string label) {
    engine::Task<bool> task = Keelson::PreloadJS(std::move(label));
    AwaitTask(task);
    return task;
  }
};

TEST_F(PreloadJSTest, KeysArePathsFromTheContentRootAndTheLoadIsReleased) {
  Write("bundle.js", "require('util')");
  Write("util.js", "exports.u = 1;");
  Write("story/chapter.js", "exports.c = 2;");
  Write("story/acts/one.js", "exports.o = 3;");
  Write("config/fleet.json", "{}");  // another label
  StartContent();
  // The old entry is absent from the expected map, which shows that a successful preload replaces
  // the cache instead of adding to it.
  Manager().jscache = {{"stale.js", "old"}};

  ASSERT_TRUE(Preload("JS").Result());
  EXPECT_EQ(Manager().jscache, (Cache{{"bundle.js", "require('util')"},
                                      {"story/acts/one.js", "exports.o = 3;"},
                                      {"story/chapter.js", "exports.c = 2;"},
                                      {"util.js", "exports.u = 1;"}}));
  // The cache holds the texts by itself, so nothing of the label has to stay loaded.
  EXPECT_EQ(assets::ContentSystem::Current().LoadedAssetCount(), 0u);
}

TEST_F(PreloadJSTest, OneNameInTwoFoldersIsTwoKeys) {
  Write("a/util.js", "first");
  Write("b/util.js", "second");
  StartContent();
  ASSERT_TRUE(Preload("JS").Result());
  EXPECT_EQ(Manager().jscache, (Cache{{"a/util.js", "first"}, {"b/util.js", "second"}}));
}

TEST_F(PreloadJSTest, ALabelThatYieldsNothingCompletesFalseAndLeavesTheCache) {
  Write("bundle.js", "1");
  StartContent();
  Manager().jscache = {{"kept.js", "kept"}};
  // No scripts is a false result and not a fault, and the cache must not be cleared before that is
  // known.
  EXPECT_FALSE(Preload("NoSuchLabel").Result());
  EXPECT_EQ(Manager().jscache, (Cache{{"kept.js", "kept"}}));
}

TEST_F(PreloadJSTest, TwoScriptsOfOneNameInOneFolderFailNamingTheKeyAndKeepTheLoad) {
  // The key is the asset name, not the file name: util.txt, a script by the manifest, is "util" too.
  Write("content.json", R"({"rules": [{"glob": "**/*.txt", "labels": ["JS"], "type": "text"}]})");
  Write("lib/util.js", "first");
  Write("lib/util.txt", "second");
  StartContent();
  Manager().jscache = {{"stale.js", "old"}};

  const engine::Task<bool> task = Preload("JS");
  // Without this check a task that did not fault would pass the try block unnoticed.
  ASSERT_TRUE(task.IsFaulted());
  try {
    task.Result();
  } catch (const std::exception& e) {
    EXPECT_STREQ(
        e.what(),
        "PreloadJS: the script cache already holds the key lib/util.js (two scripts of the label are "
        "named util in one folder)");
  }
  // Cleared, then filled in the load's order up to the duplicate.
  EXPECT_EQ(Manager().jscache.size(), 1u);
  // The text is left unchecked, because the load's order decides which of the two scripts came
  // first.
  EXPECT_EQ(Manager().jscache.count("lib/util.js"), 1u);
  // Unlike the successful case, the failed preload leaves its assets loaded.
  EXPECT_GT(assets::ContentSystem::Current().LoadedAssetCount(), 0u);
}

}  // namespace
}  // namespace keelson::testing
