// The compiled script cache against entries put in its folder by someone else, with the real engine:
// every start runs the game's own modules, compiled again where an entry does not belong, and none
// of it crashes the engine. A missing module leaves nothing in the folder and one short warning.
#include "platform/assets/sha256.h"
#include "platform/jsrt/compiled_cache.h"
#include "script_host_fixture.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;
using engine::LogType;

class CompiledCacheHostileTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    Write("bundle.js", "globalThis.who = [require('a').who(), require('b').who()].join();");
    Write("a.js", "exports.who = () => 'a';");
    Write("b.js", "exports.who = () => 'b';");
  }

  // The folder StartContent's cache implies, as the host finds it.
  fs::path Folder() const { return temp_ / "compiled-scripts"; }

  static std::string Field(std::string_view text) {
    return std::to_string(text.size()) + ":" + std::string(text);
  }
  // An entry's opening for a module, as anyone who knows the file format can write it.
  static std::string HeaderOf(std::string_view file, std::string_view source) {
    return "keelson compiled script 2\n" + Field(js::EngineBuildId()) + Field(file) +
           Field(assets::Sha256Hex(source));
  }
  fs::path EntryOf(std::string_view file, std::string_view source) const {
    return Folder() / (assets::Sha256Hex(HeaderOf(file, source)) + ".stencil");
  }

  // Starts the game and says what it ran and how its modules were made.
  std::string Run() {
    log_.Clear();
    EXPECT_FALSE(StartGame().IsFaulted());
    std::string counts;
    for (const std::string& text : log_.Texts(LogType::Log))
      if (text.starts_with("JsManager: modules started: ")) counts = text.substr(28);
    refusals_ = CountLogs(LogType::Warning, "; the module is compiled again");
    return Read("who") + " | " + counts.substr(0, counts.find(" from the compiled cache"));
  }

  size_t refusals_ = 0;  // warnings of the last Run that an entry was not used
};

TEST_F(CompiledCacheHostileTest, EntriesThatDoNotBelongAreCompiledAgainAndTheGameRunsItsOwnCode) {
  const std::string bundle = "globalThis.who = [require('a').who(), require('b').who()].join();";
  const std::string a = "exports.who = () => 'a';", b = "exports.who = () => 'b';";
  const std::string builtIn = "the engine's built-in code";
  StartContent();
  ASSERT_EQ(Run(), "a,b | 3 compiled, 0");
  ASSERT_TRUE(fs::exists(EntryOf("a.js", a)));
  ASSERT_TRUE(fs::exists(EntryOf(builtIn, "")));
  const std::string ownA = ReadTestFile(EntryOf("a.js", a)), ownB = ReadTestFile(EntryOf("b.js", b));
  auto bodyOf = [](const std::string& entry) {
    const size_t at = entry.find("64:") + 67;
    return entry.substr(at, entry.size() - at - 32);
  };

  // A data folder of its own, where a.js says something else.
  const fs::path elsewhere = temp_ / "elsewhere";
  {
    assets::ContentSystem::Uninstall();
    Write("a.js", "exports.who = () => 'foreign';");
    assets::ContentSettings settings;
    settings.contentPath = Content();
    settings.cacheFolder = elsewhere / "cache";
    assets::ContentSystem::Install(std::make_unique<assets::ContentSystem>(std::move(settings)));
    ASSERT_EQ(Run(), "foreign,b | 3 compiled, 0");
    assets::ContentSystem::Uninstall();
    Write("a.js", a);
    StartContent();
  }
  auto foreignEntry = [&](std::string_view file, std::string_view source) {
    return ReadTestFile(elsewhere / "compiled-scripts" /
                        (assets::Sha256Hex(HeaderOf(file, source)) + ".stencil"));
  };

  const struct {
    const char* what;
    std::function<void()> plant;
    const char* ran;
    size_t refused = 1;
  } cases[] = {
      {"a's and b's entries swapped",
       [&] {
         WriteTestFile(EntryOf("a.js", a), ownB);
         WriteTestFile(EntryOf("b.js", b), ownA);
       },
       "a,b | 2 compiled, 1", 2},
      {"a foreign entry for a.js (another source) in a's place",
       [&] { WriteTestFile(EntryOf("a.js", a), foreignEntry("a.js", "exports.who = () => 'foreign';")); },
       "a,b | 1 compiled, 2"},
      {"b's entry from the other data folder (the same source)",
       [&] { WriteTestFile(EntryOf("b.js", b), foreignEntry("b.js", b)); }, "a,b | 1 compiled, 2"},
      {"a's header, garbage, and the SHA-256 of both",
       [&] {
         const std::string body = HeaderOf("a.js", a) + std::string(4096, '\xfe');
         const std::string digest = assets::Sha256Hex(body);
         WriteTestFile(EntryOf("a.js", a), body + digest.substr(0, 32));
       },
       "a,b | 1 compiled, 2"},
      {"a's header over b's encoding",
       [&] {
         WriteTestFile(EntryOf("a.js", a),
                       HeaderOf("a.js", a) + bodyOf(ownB) + ownB.substr(ownB.size() - 32));
       },
       "a,b | 1 compiled, 2"},
      // One byte flipped in the encoding crashed the engine in decoding or instantiation.
      {"a's encoding with one byte flipped, under a's header and the SHA-256 of both",
       [&] {
         std::string body = HeaderOf("a.js", a) + bodyOf(ownA);
         body[body.size() - bodyOf(ownA).size() * 3 / 10] ^= '\xff';
         WriteTestFile(EntryOf("a.js", a), body + assets::Sha256Hex(body).substr(0, 32));
       },
       "a,b | 1 compiled, 2"},
      {"the engine's built-in code with one byte flipped, under its header and the SHA-256 of both",
       [&] {
         const std::string own = ReadTestFile(EntryOf(builtIn, ""));
         std::string body = HeaderOf(builtIn, "") + bodyOf(own);
         body[body.size() - bodyOf(own).size() / 10] ^= '\xff';
         WriteTestFile(EntryOf(builtIn, ""), body + assets::Sha256Hex(body).substr(0, 32));
       },
       "a,b | 0 compiled, 3"},
      {"the engine's built-in code as garbage under its own header",
       [&] {
         const std::string body = HeaderOf(builtIn, "") + std::string(300000, '\x01');
         WriteTestFile(EntryOf(builtIn, ""), body + assets::Sha256Hex(body).substr(0, 32));
       },
       "a,b | 0 compiled, 3"},
  };
  for (const auto& c : cases) {
    c.plant();
    EXPECT_EQ(Run(), c.ran) << c.what;
    EXPECT_EQ(refusals_, c.refused) << c.what;
    EXPECT_EQ(Run(), "a,b | 0 compiled, 3") << c.what << ": the entries were replaced";
  }
  EXPECT_EQ(ReadTestFile(EntryOf("bundle.js", bundle)).find(HeaderOf("bundle.js", bundle)), 0u);
}

TEST_F(CompiledCacheHostileTest, MissingModulesLeaveNothingInTheFolderAndShortWarnings) {
  Write("bundle.js",
        "for (let i = 0; i < 300; ++i) require('missing/' + i + '/' + 'x'.repeat(100000));\n"
        "require('y'.repeat(1 << 20));\n"
        "globalThis.who = 'ran';\n");
  StartContent();
  log_.Clear();
  ASSERT_FALSE(StartGame().IsFaulted());
  std::vector<std::string> warnings = log_.Texts(LogType::Warning);
  std::erase_if(warnings, [](const std::string& w) { return !w.starts_with("JsLoader: "); });
  EXPECT_EQ(Read("who"), "ran");
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(Folder())) entries.push_back(entry.path());
  EXPECT_EQ(entries.size(), 2u) << "the bundle and the engine's built-in code";
  ASSERT_EQ(warnings.size(), 301u);
  for (const std::string& warning : warnings) {
    EXPECT_LT(warning.size(), 300u);
    EXPECT_NE(warning.find("\u2026 is not in the script cache"), std::string::npos) << warning.substr(0, 300);
  }
}

// The engine's built-in code takes about 280 KB of the folder, 60 modules of 2 KB of text about 420 KB
// more: the entries stored first (the built-in code among them) make room for the later ones.
TEST_F(CompiledCacheHostileTest, TheFolderHoldsNoMoreThanTheManagersSetting) {
  std::string bundle;
  for (int i = 0; i < 60; ++i) {
    const std::string name = std::string("m").append(std::to_string(i));
    Write(name + ".js", std::string("exports.text = '").append(2000, char('a' + i % 26)).append("';"));
    bundle.append("require('").append(name).append("');\n");
  }
  Write("bundle.js", bundle + "globalThis.who = 'ran';");
  StartContent();
  Manager().compiledScriptCacheBytes = 350'000;
  ASSERT_FALSE(StartGame().IsFaulted());
  EXPECT_EQ(Read("who"), "ran");
  uintmax_t held = 0, entries = 0;
  for (const auto& entry : fs::directory_iterator(Folder())) held += entry.file_size(), ++entries;
  EXPECT_LE(held, 350'000u);
  EXPECT_GT(held, 340'000u) << "filled up to the cap";
  EXPECT_LT(entries, 62u) << "some were removed";
  EXPECT_FALSE(fs::exists(EntryOf("m0.js", "exports.text = '" + std::string(2000, 'a') + "';")));
  EXPECT_TRUE(fs::exists(EntryOf("m59.js", "exports.text = '" + std::string(2000, 'h') + "';")));
}

}  // namespace
}  // namespace keelson::testing
