// Runs the runtime's script tests (tests/js/jsrt/*.test.js) in a real environment: every exported
// function of a file is a test; timers run on a clock that advances 1 ms per tick.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "js_test_support.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/binding_array.h"

namespace keelson::js {
namespace {

namespace fs = std::filesystem;

// The folder is fixed at build time by a macro, and module paths such as jsrt/x.test.js are
// relative to it.
const fs::path kScriptRoot = KEELSON_JS_TESTS_DIR;

class DirectoryLoader final : public Loader {
 public:
  bool FileExists(const std::string& path) override { return fs::is_regular_file(kScriptRoot / path); }
  std::string ReadFile(const std::string& path, std::string& debugPath) override {
    // Stacks then show the path from the source tree rather than the module path.
    debugPath = "tests/js/" + path;
    // Binary mode keeps line endings as they are in the file. A file that cannot be opened yields
    // empty text.
    std::ifstream in(kScriptRoot / path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

std::vector<std::string> ScriptTestFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(kScriptRoot / "jsrt")) {
    const std::string name = entry.path().filename().string();
    // Removes only the final ".js", which require adds back: jsrt/x.test.js becomes jsrt/x.test.
    if (name.ends_with(".test.js")) files.push_back("jsrt/" + name.substr(0, name.size() - 3));
  }
  // Directory order is unspecified, so sorting keeps the order of the tests stable.
  std::sort(files.begin(), files.end());
  return files;
}

// The engine log as the host's script-test runner shows it: "Type: message" since the last Take.
struct EngineLogRecord {
  // Copies the whole log and returns the entries from taken onward. With five messages and taken
  // at 3 it returns the last two and sets taken to 5, so an immediate second call returns none.
  static ScriptArray<std::string> Take() {
    const auto messages = capture->Messages();
    std::vector<std::string> lines;
    for (size_t i = taken; i < messages.size(); ++i)
      lines.push_back(std::string(engine::LogTypeName(messages[i].type)) + ": " + messages[i].message);
    taken = messages.size();
    return {lines};
  }
  // Take is static and has no fixture to ask, so the current test's log is reached through this
  // pointer. It must be set before a script calls Take.
  static inline const testing::LogCapture* capture = nullptr;
  static inline size_t taken = 0;
};

class JsScriptFiles : public testing::ScriptTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(JsScriptFiles, Pass) {
  loader.reset();
  // Start is bypassed because it passes on the fixture's in-memory loader, while these tests read
  // real files.
  EnvironmentOptions options;
  options.loader = std::make_shared<DirectoryLoader>();
  options.clock = [this] { return now; };
  EngineLogRecord::capture = &log;
  // Each test has a new, empty log, so the position left by the previous one must be cleared.
  EngineLogRecord::taken = 0;
  options.registerTypes = [](TypeRegistry& registry) {
    AddType<EngineLogRecord>(registry, "KeelsonTest.EngineLog",
                             [](ClassBuilder<EngineLogRecord>& c) { c.method<&EngineLogRecord::Take>("Take"); });
  };
  env = std::make_unique<Environment>(std::move(options));
  // Results go into globals so that later Eval calls can read them. Each test is awaited in its
  // own try block, so one failure does not stop the rest. If require itself throws, finally still
  // sets done and results stays empty, which the count check below reports.
  Eval(R"(
    var results = [], done = false;
    (async () => {
      const tests = require(')" +
       GetParam() + R"(');
      for (const [name, test] of Object.entries(tests)) {
        try {
          await test();
          results.push({ name, error: null });
        } catch (e) {
          results.push({ name, error: String(e) + (e && e.stack ? '\n' + e.stack : '') });
        }
      }
    })().finally(() => { done = true; });
  )");
  // Async tests need ticks to progress. The limit of 10000 ticks allows ten seconds of script
  // time, after which an unfinished run fails the assertion instead of hanging.
  for (int tick = 0; tick < 10000 && Eval("done") != "true"; ++tick) {
    now += 1;
    Tick();
  }
  ASSERT_EQ(Eval("done"), "true") << "the script tests did not finish";
  const int count = std::stoi(Eval("results.length"));
  EXPECT_GT(count, 0) << "no tests in " << GetParam();
  for (int i = 0; i < count; ++i) {
    const std::string index = std::to_string(i);
    // A passed test stores null, which String turns into "null"; a failed one gives its message
    // and stack.
    const std::string error = Eval("String(results[" + index + "].error)");
    EXPECT_EQ(error, "null") << GetParam() << ": " << Eval("results[" + index + "].name");
  }
}

INSTANTIATE_TEST_SUITE_P(Runtime, JsScriptFiles, ::testing::ValuesIn(ScriptTestFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // jsrt/x.test is shown as x_test.
                           std::string name = info.param.substr(info.param.rfind('/') + 1);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace keelson::js
