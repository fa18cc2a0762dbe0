// Runs the routines' script tests (tests/js/routines/*.test.js) in a real environment over a running
// engine: every exported function of a file is a test; each turn of the loop is one engine frame
// followed by the script's tick.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "routines_script_fixture.h"

namespace Keelson::testing {
namespace {

namespace fs = std::filesystem;

// Set by the build. The file listing and the loader share this root, so the listed names can be
// passed to require as they are.
const fs::path kScriptRoot = KEELSON_JS_TESTS_DIR;

class DirectoryLoader final : public keelson::js::Loader {
 public:
  bool FileExists(const std::string& path) override { return fs::is_regular_file(kScriptRoot / path); }
  // Reads in binary so the script gets the file's exact bytes. The debug path is relative to the
  // repository-style folder "tests/js/", which keeps script stacks independent of where the root
  // lies.
  std::string ReadFile(const std::string& path, std::string& debugPath) override {
    debugPath = "tests/js/" + path;
    std::ifstream in(kScriptRoot / path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Turns "x.test.js" into the module name "routines/x.test" by cutting the last three characters.
// Sorting is needed because a directory iterator promises no order.
std::vector<std::string> ScriptTestFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(kScriptRoot / "routines")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".test.js")) files.push_back("routines/" + name.substr(0, name.size() - 3));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class JsRoutinesScriptFiles : public RoutinesScriptTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(JsRoutinesScriptFiles, Pass) {
  keelson::js::EnvironmentOptions options;
  options.loader = std::make_shared<DirectoryLoader>();
  options.registerTypes = &RegisterTestedTypes;
  // The fixture's ticker advances this time by a sixtieth of a second per frame, so script timers
  // follow simulated frames and not the wall clock.
  options.clock = [this] { return now; };
  env = std::make_unique<keelson::js::Environment>(std::move(options));
  // Tests are awaited one after another, and an exception is kept as that test's result so the
  // rest still run. If require itself throws, done is set all the same and the empty results fail
  // the count check below.
  Eval(R"(
    var results = [], done = false;
    (async () => {
      await null;  // from here on inside a frame's tick, where the host runs scripts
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
  // The limit is about 333 simulated seconds at 60 frames each, so a script promise that never
  // settles ends in a failure instead of a hang.
  for (int frame = 0; frame < 20000 && Eval("done") != "true"; ++frame) Frames();
  ASSERT_EQ(Eval("done"), "true") << "the script tests did not finish";
  const int count = std::stoi(Eval("results.length"));
  EXPECT_GT(count, 0) << "no tests in " << GetParam();
  for (int i = 0; i < count; ++i) {
    const std::string index = std::to_string(i);
    // A passed test holds null, which String turns into "null"; otherwise this is the error text
    // with its stack.
    const std::string error = Eval("String(results[" + index + "].error)");
    EXPECT_EQ(error, "null") << GetParam() << ": " << Eval("results[" + index + "].name");
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, JsRoutinesScriptFiles, ::testing::ValuesIn(ScriptTestFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "routines/x.test" becomes "x_test".
                           std::string name = info.param.substr(info.param.rfind('/') + 1);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace Keelson::testing
