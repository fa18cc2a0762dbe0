/*
 * Collects module names from the given paths, brings up one screen and engine, then runs the
 * modules one after another, each in its own script environment. For each, RunFile evaluates a
 * generated driver that requires the module and calls its exported functions in turn, reporting
 * through the static Results methods into the FileResults that gResults points at. Frames are
 * stepped until the driver reports Done or a test exceeds the time limit. The counts are summed
 * into the exit code, while the engine log record is shared by the whole run.
 */
#include "script_tests.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "content/content_host.h"
#include "picture_expectations.h"
#include "platform/assets/content_system.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/frame_pacer.h"
#include "platform/navigation/navigation.h"
#include "platform/physics2d/physics2d.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/binding_array.h"
#include "platform/jsrt/environment.h"
#include "screen_setup.h"
#include "service_simulators.h"
#include "script/auto_static_code_register.h"

namespace keelson::host {
namespace {

namespace fs = std::filesystem;

// A test that has not settled by then is reported as hanging, and its file ends there.
constexpr auto kTestTimeLimit = std::chrono::seconds(30);

// Modules straight from the files under the root.
class FolderLoader final : public js::Loader {
 public:
  explicit FolderLoader(fs::path root) : root_(std::move(root)) {}
  bool FileExists(const std::string& path) override { return fs::is_regular_file(root_ / path); }
  // A file that cannot be opened reads as an empty string rather than an error; FileExists is what
  // tells the two apart.
  std::string ReadFile(const std::string& path, std::string& debugPath) override {
    debugPath = path;
    std::ifstream in(root_ / path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path root_;
};

// What the driver script reports, as the tests of one file settle.
struct FileResults {
  std::string file;
  std::string running;
  // Restarted by each Begin, so the limit applies per test; before the first one it counts from
  // the start of the file.
  std::chrono::steady_clock::time_point since;
  int passed = 0;
  int failed = 0;
  bool done = false;
};
// The driver's calls arrive as static methods without a context, so this names the file they count
// for. It must be set before the driver is evaluated.
FileResults* gResults = nullptr;

struct Results {
  static void Begin(std::string name) {
    gResults->running = std::move(name);
    gResults->since = std::chrono::steady_clock::now();
  }
  static void Pass(std::string name) {
    ++gResults->passed;
    std::printf("ok   %s: %s\n", gResults->file.c_str(), name.c_str());
  }
  static void Fail(std::string name, std::string error) {
    ++gResults->failed;
    std::string indented;
    std::istringstream lines(error);
    // Each line of the error goes on an indented row below the FAIL line; an empty error adds
    // none.
    for (std::string l; std::getline(lines, l);) indented += "\n       " + l;
    std::printf("FAIL %s: %s%s\n", gResults->file.c_str(), name.c_str(), indented.c_str());
  }
  static void Done() { gResults->done = true; }
};

// The engine log as a script test sees it: "Type: message" for every message since the last Take.
// Messages can arrive from any thread.
struct EngineLogRecord {
  static std::vector<std::string> Take() {
    std::lock_guard lock(Mutex());
    // Swapping in an empty list under the lock hands each message over once; one arriving
    // meanwhile waits for the next Take.
    return std::exchange(Lines(), {});
  }
  static void Add(const engine::LogMessage& message) {
    std::lock_guard lock(Mutex());
    Lines().push_back(std::string(engine::LogTypeName(message.type)) + ": " + message.message);
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

js::ScriptArray<std::string> TakeEngineLog() { return {EngineLogRecord::Take()}; }

void RegisterTypes(js::TypeRegistry& registry) {
  Keelson::AutoStaticCodeRegister::Register(registry);
  js::AddType<Results>(registry, "KeelsonTest.Results", [](js::ClassBuilder<Results>& c) {
    c.method<&Results::Begin>("Begin")
        .method<&Results::Pass>("Pass")
        .method<&Results::Fail>("Fail")
        .method<&Results::Done>("Done");
  });
  js::AddType<EngineLogRecord>(registry, "KeelsonTest.EngineLog", [](js::ClassBuilder<EngineLogRecord>& c) {
    c.method<&TakeEngineLog>("Take");
  });
  RegisterPictureTypes(registry);
  RegisterServiceSimulatorTypes(registry);
}

// Makes a single-quoted script literal: it's becomes 'it\'s', so a quote or backslash in a module
// name does not end or alter the string in the driver.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// Tests are awaited one at a time, so a single running name and start time are enough, and a throw
// ends only its own test. Failing to load, or exporting no function, counts as a failure, so such
// a file does not pass unnoticed. The finally reports Done after the early return too, which is
// what ends RunFile's loop.
std::string DriverSource(const std::string& module) {
  return R"((async () => {
  const results = native.KeelsonTest.Results;
  // A syntax error's stack reaches only the require that met it, so its own place leads.
  const place = (e) => e instanceof SyntaxError && e.fileName
    ? `\n@${e.fileName}:${e.lineNumber}:${e.columnNumber + 1}` : '';
  const describe = (e) => String(e) + place(e) + (e && e.stack ? '\n' + e.stack : '');
  let tests;
  try {
    tests = require()" +
         Quoted(module) + R"();
  } catch (e) {
    results.Fail('(loading the file)', describe(e));
    return;
  }
  const entries = Object.entries(tests).filter(([, test]) => typeof test === 'function');
  if (entries.length === 0) results.Fail('(the file)', 'it exports no test functions');
  for (const [name, test] of entries) {
    results.Begin(name);
    try {
      await test();
      results.Pass(name);
    } catch (e) {
      results.Fail(name, describe(e));
    }
  }
})().finally(() => native.KeelsonTest.Results.Done());
)";
}

// Runs one file's tests; its counts go to `results`.
void RunFile(engine::Engine& engine, const fs::path& root, const std::string& module, FileResults& results) {
  gResults = &results;
  Pictures::BeginFile((root / module).parent_path());
  results.since = std::chrono::steady_clock::now();
  js::EnvironmentOptions options;
  options.loader = std::make_shared<FolderLoader>(root);
  options.registerTypes = &RegisterTypes;
  js::Environment env(std::move(options));
  try {
    env.Evaluate(DriverSource(module), "keelson-test");
  } catch (const js::ScriptError& e) {
    Results::Fail("(the test driver)", e.what());
    return;
  }
  engine::FramePacer pacer(1000);
  while (!results.done) {
    // Checked once per frame; a breach counts as one failure, and the file's remaining tests are
    // not run.
    if (std::chrono::steady_clock::now() - results.since > kTestTimeLimit) {
      Results::Fail(results.running.empty() ? "(the file)" : results.running,
                    "did not finish within " + std::to_string(kTestTimeLimit.count()) + " s");
      break;
    }
    // The frame has to be drawn before AfterFrame can compare it, and the environment ticks last,
    // with this frame's picture checks already answered.
    pacer.Step(engine);
    Pictures::AfterFrame();
    env.Tick();
  }
  // Open picture checks are dropped while the environment that asked for them still exists;
  // gResults is cleared only once that is disposed.
  Pictures::EndFile();
  env.Dispose();
  gResults = nullptr;
}

// Test files under `path` (itself, or every *.test.js below it), as module names under `root`.
void CollectModules(const fs::path& root, const fs::path& path, std::vector<std::string>& modules) {
  std::error_code ec;
  // weakly_canonical accepts a path whose tail is missing, so the exists test is what rejects a
  // mistyped one.
  const fs::path full = fs::weakly_canonical(path, ec);
  if (ec || !fs::exists(full))
    throw std::invalid_argument("the test path '" + path.string() + "' does not exist");
  std::vector<fs::path> files;
  if (fs::is_directory(full)) {
    for (const auto& entry : fs::recursive_directory_iterator(full))
      if (entry.is_regular_file() && entry.path().filename().string().ends_with(".test.js"))
        files.push_back(entry.path());
    // Directory iteration has no specified order; sorting keeps the run order repeatable.
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(full);
  }
  for (const fs::path& file : files) {
    fs::path relative = file.lexically_relative(root);
    // With root /g, the file /h/a.js comes out as ../h/a.js, which is not a module below the root.
    if (relative.empty() || *relative.begin() == "..")
      throw std::invalid_argument("the test file '" + file.string() + "' is outside the module root '" +
                                  root.string() + "'");
    if (relative.extension() != ".js")
      throw std::invalid_argument("the test file '" + file.string() + "' is not a .js file");
    // Only the last extension goes: with root /g, /g/ui/a.test.js becomes ui/a.test, and adding
    // .js later gives the file back. Duplicates are kept, so a file named twice runs twice.
    modules.push_back(relative.replace_extension().generic_string());
  }
}

// Whether the comments at the top of the test file say "@renderer gpu". Throws naming another renderer.
bool AsksForTheGpu(const fs::path& file) {
  constexpr std::string_view kPragma = "@renderer";
  std::ifstream in(file);
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \t\r");
    const std::string_view text = start == std::string::npos ? "" : std::string_view(line).substr(start);
    const bool comment = inBlock || text.starts_with("//") || text.starts_with("/*");
    // Blank lines and comments are passed over; the first line of code ends the search, so a later
    // mention does not count.
    if (!comment && !text.empty()) break;
    if (text.starts_with("/*")) inBlock = true;
    if (inBlock && text.find("*/") != std::string_view::npos) inBlock = false;
    const size_t at = text.find(kPragma);
    if (at == std::string_view::npos) continue;
    std::istringstream words{std::string(text.substr(at + kPragma.size()))};
    std::string name;
    words >> name;
    if (name == "gpu") return true;
    throw std::invalid_argument("the test file '" + file.string() + "' asks for '@renderer " + name +
                                "': a test file asks for the GPU with '@renderer gpu'");
  }
  return false;
}

}  // namespace

int RunScriptTests(const CommandLine& given, const std::vector<std::string>& args) {
  CommandLine line = given;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(line.testRoot, ec);
  std::vector<std::string> modules;
  try {
    if (ec || !fs::is_directory(root))
      throw std::invalid_argument("the module root '" + line.testRoot.string() + "' is not a folder");
    for (const fs::path& path : line.testPaths) CollectModules(root, path, modules);
    if (modules.empty()) throw std::invalid_argument("no test files found");
    // A file that asks for the GPU gets it unless the command line chose the renderer.
    for (const std::string& module : modules)
      if (AsksForTheGpu(root / (module + ".js")) && !line.rendererGiven) line.renderer = CommandLine::Renderer::Gpu;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keelson: %s\n", e.what());
    return 2;
  }

  engine::Application::SetCommandLineArgs(args);
  // The tests' frames are the game's: cameras, render passes and the UI, drawn by the renderer the
  // command line names, or the GPU when a test file asks for it (none otherwise). The screen outlives
  // the engine.
  std::unique_ptr<display::Display> screen;
  try {
    screen = OpenScreen(line);
    screen->GetGraphics().Renderer();  // every test frame is drawn: no frame waits on a context being made
  } catch (const render::GraphicsUnavailable& e) {
    std::fprintf(stderr, "keelson: %s\n", e.what());
    return 1;
  }
  engine::Engine engine;
  screen->Install(engine);
  physics2d::Physics2D::AddTo(engine);
  navigation::Navigation::AddTo(engine);
  InstallScreenLayers(engine, *screen);
  Pictures::Start(screen->GetGraphics().Renderer(), line.updatePictures);
  // The record spans all files, so a file's first Take also returns whatever was logged earlier
  // and not yet taken.
  const auto logToken = engine::EngineLog::MessageReceived().Subscribe(&EngineLogRecord::Add);
  if (line.content.empty()) {
    keelson::assets::ContentSystem::SetAdviceWhenMissing(
        "keelson test runs without content; pass --content DIR|CATALOG to load some");
  } else {
    try {
      Keelson::StartContentSystem({line.content, "", "", screen->GetGraphics().MaxTextureSize()});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "keelson: %s\n", e.what());
      return 2;
    }
  }
  int passed = 0, failed = 0;
  for (const std::string& module : modules) {
    FileResults results;
    results.file = module + ".js";
    RunFile(engine, root, module, results);
    passed += results.passed;
    failed += results.failed;
  }
  engine::EngineLog::MessageReceived().Unsubscribe(logToken);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace keelson::host
