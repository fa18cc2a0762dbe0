// Modules through a compiled cache: the second environment decodes what the first stored, and runs
// the same; an entry the engine refuses is compiled again and replaced. The engine's built-in code
// goes through the same cache when an environment creates the context.
#include "js_test_support.h"

namespace keelson::js {
namespace {

class MemoryCompiledCache final : public CompiledCache {
 public:
  std::map<std::string, std::vector<uint8_t>> entries;  // by file
  std::vector<std::string> engines;                     // the engine of every key asked for

  std::optional<std::vector<uint8_t>> Find(const CompiledKey& key) override {
    engines.emplace_back(key.engine);
    auto it = entries.find(Name(key));
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  void Store(const CompiledKey& key, std::span<const uint8_t> bytes) override {
    entries[Name(key)] = std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

 private:
  static std::string Name(const CompiledKey& key) {
    return std::string(key.file) + "|" + std::string(key.source);
  }
};

const std::string kEngineCode = "the engine's built-in code|";

class JsCompiledModules : public testing::ScriptTest {
 protected:
  void SetUp() override {
    compiledCache = cache_;
    loader->files["bundle.js"] =
        "const shapes = require('lib/shapes');\n"
        "module.exports = [shapes.area(new shapes.Square(3)), shapes.label, typeof require, "
        "__filename].join();\n";
    loader->files["lib/shapes.js"] =
        "class Square { constructor(side) { this.side = side; } }\n"
        "exports.area = (s) => s.side * s.side;\n"
        "exports.label = `\u00e9t\u00e9 ${'\u2603'}`;\n"
        "exports.fail = function fail() {\n  throw new Error('from shapes');\n};\n"
        "exports.Square = Square;\n";
  }
  std::string StackOfFail() {
    try {
      Eval("require('lib/shapes').fail()");
    } catch (const ScriptError& e) {
      return e.ScriptStack().substr(0, e.ScriptStack().find('\n'));
    }
    return "no error";
  }

  std::shared_ptr<MemoryCompiledCache> cache_ = std::make_shared<MemoryCompiledCache>();
};

TEST_F(JsCompiledModules, MalformedTextIsNamedInOneWarningWhenItIsCompiledForTheCache) {
  loader->files["broken.js"] = "module.exports = 'a\x80" "b';";
  Start();
  EXPECT_EQ(Eval("require('broken')"), "a\uFFFDb");
  const auto warnings = log.OfType(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].message.find("broken.js"), std::string::npos) << warnings[0].message;
}

TEST_F(JsCompiledModules, ASecondEnvironmentDecodesWhatTheFirstStoredAndRunsTheSame) {
  Start();
  const std::string first = Eval("require('bundle')");
  EXPECT_EQ(first, "9,\u00e9t\u00e9 \u2603,function,bundle.js");
  EXPECT_EQ(StackOfFail(), "fail@lib/shapes.js:5:9");
  EXPECT_EQ(env->Modules().compiled, 2);
  EXPECT_EQ(env->Modules().fromCache, 0);
  EXPECT_EQ(cache_->entries.size(), 3u);  // the two modules and the engine's built-in code

  Start();
  EXPECT_EQ(Eval("require('bundle')"), first);
  EXPECT_EQ(StackOfFail(), "fail@lib/shapes.js:5:9");
  EXPECT_EQ(env->Modules().compiled, 0);
  EXPECT_EQ(env->Modules().fromCache, 2);
  for (const std::string& engine : cache_->engines) EXPECT_EQ(engine, EngineBuildId());
  EXPECT_NE(EngineBuildId().find("JavaScript-C102"), std::string::npos) << EngineBuildId();
}

TEST_F(JsCompiledModules, AnEntryOfAnotherEngineBuildIsRefusedCompiledAgainAndReplaced) {
  Start();
  Eval("require('bundle')");
  const std::string shapes = "lib/shapes.js|" + loader->files["lib/shapes.js"];
  std::vector<uint8_t>& entry = cache_->entries.at(shapes);
  const std::vector<uint8_t> good = entry;
  // The encoding opens with the build id's length and text; a different id is another build.
  entry[8] ^= 0x20;

  Start();
  EXPECT_EQ(Eval("require('bundle')"), "9,\u00e9t\u00e9 \u2603,function,bundle.js");
  EXPECT_EQ(env->Modules().fromCache, 1);
  EXPECT_EQ(env->Modules().refused, 1);
  EXPECT_EQ(env->Modules().compiled, 1);
  EXPECT_EQ(cache_->entries.at(shapes), good);
}

// The built-in code is the standard library's part written in script: sorting, iteration, string
// padding, promises and regular expressions all run through it.
TEST_F(JsCompiledModules, TheEngineCodeTheFirstContextStoredIsDecodedByTheNextAndRunsTheSame) {
  const std::string builtIns =
      "[[3, 1, 2].sort().map((x) => x * 2).join(), 'ab'.padStart(4, '-'), [...new Set('abca')].join(''), "
      "Array.from({length: 3}, (_, i) => i).reduce((a, b) => a + b), 'a1b22'.replace(/\\d+/g, '#'), "
      "Object.entries({k: 1}).flat().join(':')].join(' ')";
  Start();
  EXPECT_FALSE(env->Modules().engineCodeFromCache);
  const std::string first = Eval(builtIns);
  EXPECT_EQ(first, "2,4,6 --ab abc 3 a#b# k:1");
  ASSERT_EQ(cache_->entries.count(kEngineCode), 1u);
  const std::vector<uint8_t> stored = cache_->entries.at(kEngineCode);

  Start();
  EXPECT_TRUE(env->Modules().engineCodeFromCache);
  EXPECT_EQ(Eval(builtIns), first);
  Eval("var settled; Promise.all([1, Promise.resolve(2)]).then((v) => { settled = v.join('+'); });");
  EXPECT_EQ(Eval("settled"), "1+2");
  EXPECT_EQ(cache_->entries.at(kEngineCode), stored);  // read, not written again
  // The key names the engine library's own build, not only its release.
  const std::string_view engine = EngineBuildId();
  const std::string_view buildId = engine.substr(engine.rfind(' ') + 1);
  EXPECT_GE(buildId.size(), 16u) << engine;
  EXPECT_EQ(buildId.find_first_not_of("0123456789abcdef"), std::string_view::npos) << engine;
}

TEST_F(JsCompiledModules, ASyntaxErrorIsReportedAsWithoutACacheAndNothingIsStored) {
  loader->files["broken.js"] = "exports.a = 1;\nexports.b = ;\n";
  Start();
  EXPECT_EQ(ErrorOf("require('broken')"), "SyntaxError: expected expression, got ';'");
  try {
    Eval("require('broken')");
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.ScriptStack() + e.what()).find("broken.js:2"), std::string::npos)
        << e.what() << "\n"
        << e.ScriptStack();
  }
  EXPECT_EQ(cache_->entries.size(), 1u);
  EXPECT_EQ(cache_->entries.count(kEngineCode), 1u);
}

TEST_F(JsCompiledModules, ModuleSourceThatClosesTheBodyEarlyDoesNotCompile) {
  // The body is wrapped in a function expression; text that closes it must not run outside it.
  loader->files["escape.js"] = "}); globalThis.escaped = true; (function () {\n";
  Start();
  EXPECT_NE(ErrorOf("require('escape')"), "");
  EXPECT_EQ(Eval("typeof globalThis.escaped"), "undefined");
}

}  // namespace
}  // namespace keelson::js
