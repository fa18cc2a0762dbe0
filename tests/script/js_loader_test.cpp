// JsLoader: module source from JsManager's cache, whatever the environment asks for.
#include "script/js_loader.h"

#include "script_host_fixture.h"

namespace keelson::testing {
namespace {

// Checks how JsLoader turns a requested path into module text out of JsManager's jscache. SetUp
// fills the cache before each test, and the loader looks modules up there through the shared
// JsManager instance, so a test can swap the cache and go on with the same loader_. Paths first
// lose the runtime prefix, then match a key or, as bare names, the one module in a folder that
// carries them. What matches nothing reads as empty text with a warning in the log.
class JsLoaderTest : public EngineTest {
 protected:
  void SetUp() override {
    // The last key begins with the prefix that lookups remove, so asking for it by its own name
    // gives util.js instead.
    JsManager::Instance()->jscache = {
        {"bundle.js", "B"}, {"util.js", "U"}, {"ui/panel.js", "P"}, {"keelson-jsrt/util.js", "never served"}};
  }
  JsLoader loader_;
};

// Even a path that is not in the cache is said to exist; its absence shows only in ReadFile, as
// empty text and a warning.
TEST_F(JsLoaderTest, EveryPathExists) {
  for (const std::string path : {"", "bundle.js", "missing.js", "keelson-jsrt/x.js", "../../etc/passwd"})
    EXPECT_TRUE(loader_.FileExists(path)) << path;
}

TEST_F(JsLoaderTest, ReadsTheCacheWithEveryRuntimePrefixRemoved) {
  // In the sixth case, cutting keelson-jsrt/ out of keelson-keelson-jsrt/jsrt/util.js joins the
  // rest into keelson-jsrt/util.js. That is not cut again, so it hits the key the other paths
  // cannot reach.
  const struct {
    const char* path;
    const char* text;
  } cases[] = {
      {"util.js", "U"},
      {"keelson-jsrt/util.js", "U"},
      {"ui/keelson-jsrt/panel.js", "P"},
      {"keelson-jsrt/ui/keelson-jsrt/panel.js", "P"},
      {"keelson-jsrt/keelson-jsrt/util.js", "U"},
      // One pass over the path as given: removing the inner prefix leaves one behind.
      {"keelson-keelson-jsrt/jsrt/util.js", "never served"},
      {"Util.js", ""},  // keys compare case-sensitively
  };
  for (const auto& c : cases) {
    // Filled beforehand to show that ReadFile clears it rather than leaves it alone.
    std::string debugPath = "left over";
    EXPECT_EQ(loader_.ReadFile(c.path, debugPath), c.text) << c.path;
    EXPECT_EQ(debugPath, "") << c.path;
  }
}

TEST_F(JsLoaderTest, AModuleMissingFromTheCacheReadsAsEmptyTextWithAWarningNamingIt) {
  std::string debugPath;
  EXPECT_EQ(loader_.ReadFile("keelson-jsrt/story/missing.js", debugPath), "");
  // The warning names the module without the prefix, as a script would require it.
  EXPECT_EQ(log_.Texts(engine::LogType::Warning),
            std::vector<std::string>{
                "JsLoader: the module story/missing.js is not in the script cache; it reads as empty text"});
}

TEST_F(JsLoaderTest, ABareNameStandsForTheOneModuleInAFolderThatCarriesIt) {
  // button.js lies in one folder, util.js in two, and client.js both at the top and in a folder:
  // the three situations a bare name can meet.
  JsManager::Instance()->jscache = {{"bundle.js", "B"},          {"ui/widgets/button.js", "Button"},
                                    {"ui/util.js", "ui util"},   {"net/util.js", "net util"},
                                    {"net/client.js", "Client"}, {"client.js", "top client"}};
  const struct {
    const char* path;
    const char* id;
    const char* text;
  } cases[] = {
      {"button.js", "ui/widgets/button.js", "Button"},
      {"keelson-jsrt/button.js", "ui/widgets/button.js", "Button"},
      {"client.js", "client.js", "top client"},  // a key of its own wins
      {"net/client.js", "net/client.js", "Client"},
      {"widgets/button.js", "widgets/button.js", ""},  // only bare names stand for others
      {"util.js", "util.js", ""},                      // two folders carry it: neither
      {"ui/util.js", "ui/util.js", "ui util"},
  };
  for (const auto& c : cases) {
    std::string debugPath;
    EXPECT_EQ(loader_.ModuleId(c.path), c.id) << c.path;
    EXPECT_EQ(loader_.ReadFile(c.path, debugPath), c.text) << c.path;
  }
  // The whole list is compared, so the names that resolved must have logged nothing, and each
  // failed one warns once although both ModuleId and ReadFile were called for it. Only the
  // ambiguous name gets the hint with its candidates.
  EXPECT_EQ(log_.Texts(engine::LogType::Warning),
            (std::vector<std::string>{
                "JsLoader: the module widgets/button.js is not in the script cache; it reads as empty text",
                "JsLoader: the module util.js is not in the script cache; it reads as empty text (it names "
                "net/util.js, ui/util.js: require one of them by its path)"}));
}

}  // namespace
}  // namespace keelson::testing
