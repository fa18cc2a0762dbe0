#include "game_run.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "content/content_host.h"
#include "debugconsole/console.h"
#include "debugconsole/console_keys.h"
#include "platform/assets/catalog.h"
#include "platform/display/display.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/frame_pacer.h"
#include "platform/navigation/navigation.h"
#include "platform/physics2d/physics2d.h"
#include "platform/engine/input.h"
#include "platform/engine/profiler.h"
#include "screen_setup.h"
#include "script/js_loader.h"
#include "script/js_manager.h"
#include "script/script_hot_reload.h"
#include "shell/boot/game_launch.h"
#include "shell/boot/launch_page.h"
#include "shell/boot/launch_scene.h"
#include "terminal_front_end.h"
#include "world/authoring/gizmos.h"

namespace keelson::host {
namespace {

using engine::Application;
using engine::EngineLog;

// A busy script is stopped too, or the frame that would see the quit never ends.
void OnSignal(int signal) {
  Application::Quit(128 + signal);
  js::InterruptRunningScript();
}

// Recorded input is a few lines a frame; more than this is not input (a device, a wrong file).
constexpr size_t kMaxInputFileBytes = size_t{64} << 20;

struct TraceEnd {
  ~TraceEnd() { engine::Profiler::Stop(); }
};

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

// Read as a stream, so that a pipe serves too (`--input <(make-input)`).
std::string ReadInputFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("the input file '" + path.string() + "' cannot be read");
  std::string text;
  char buffer[64 * 1024];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (text.size() + static_cast<size_t>(in.gcount()) > kMaxInputFileBytes)
      throw std::runtime_error("the input file '" + path.string() + "' is larger than " +
                               std::to_string(kMaxInputFileBytes >> 20) + " MiB");
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw std::runtime_error("the input file '" + path.string() + "' cannot be read");
  return text;
}

// Content that cannot be opened, or that holds no entry module, leaves nothing to run.
// The script debugger of the game's environments: the command line's choices, and the content folder
// on disk (a loose one) for the file paths an editor shows; and what the script may take.
void SetUpScriptHost(const CommandLine& line) {
  auto& options = JsManager::Instance()->debuggerOptions;
  if (line.debugPort) options.port = static_cast<int>(*line.debugPort);
  options.waitForClient = line.debugWait;
  options.address = line.debugAddress;
  auto& limits = JsManager::Instance()->scriptLimits;
  limits.timeLimit = line.scriptTimeLimit;
  limits.heapBytes = line.scriptHeapMiB << 20;
  std::error_code ec;
  if (std::filesystem::is_directory(line.content, ec) && !std::filesystem::exists(line.content / "catalog.json", ec))
    options.sourceRoot = (std::filesystem::absolute(line.content, ec).lexically_normal() / "").parent_path().generic_string();
}

// The launch scene's boot (the content check, prompts and downloads), then the game start it hands
// over to; content that holds no entry module leaves nothing to run.
engine::Task<> StartTheGame() {
  LaunchPage* page = LaunchPage::Existing();
  if (!page) throw std::runtime_error("the launch scene has no launch page");
  co_await page->Boot();
  co_await GameLaunch::Instance()->LastStart();
  if (!JsManager::Instance()->jscache.contains(JsLoader().ModuleId("bundle.js")))
    throw std::runtime_error("the content has no entry module: no script 'bundle' of the label \"JS\"");
}

}  // namespace

int RunGame(const CommandLine& line, const std::vector<std::string>& args) {
  std::error_code ec;
  if (!std::filesystem::exists(line.content, ec)) {
    std::fprintf(stderr, "keelson: the content folder or catalog '%s' does not exist\n",
                 line.content.c_str());
    return 2;
  }
  if (line.watch && (!std::filesystem::is_directory(line.content, ec) ||
                     std::filesystem::exists(line.content / assets::kCatalogFile, ec))) {
    std::fprintf(stderr, "keelson: --watch needs a loose content folder, and '%s' is built content\n",
                 line.content.c_str());
    return 2;
  }
  Application::SetCommandLineArgs(args);
  Application::SetEditor(line.editor);
  Application::SetDataPath(ExecutableFolder() / "data");

  if (!line.trace.empty()) {
    try {
      engine::Profiler::Start(line.trace);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "keelson: %s\n", e.what());
      return 2;
    }
    engine::Profiler::NameThisThread("main");
  }
  const TraceEnd traceEnd;  // however the run ends
  // The screen outlives the engine, whose render systems draw through it.
  std::unique_ptr<display::Display> screen;
  try {
    screen = OpenScreen(line);
  } catch (const render::GraphicsUnavailable& e) {
    std::fprintf(stderr, "keelson: %s\n", e.what());
    return 1;
  }
  std::vector<engine::TimedInput> recordedInput;
  if (!line.inputFile.empty()) {
    try {
      recordedInput = engine::ParseInputScript(ReadInputFile(line.inputFile), line.inputFile.string());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "keelson: %s\n", e.what());
      return 2;
    }
  }
  engine::Engine engine;
  engine::InstallInput(engine);
  physics2d::Physics2D::AddTo(engine);
  navigation::Navigation::AddTo(engine);
  Bramble::Debuger::InstallConsoleKeys(engine);
  screen->Install(engine);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    Keelson::StartContentSystem({line.content, line.contentUrl, line.contentKey,
                                 screen->GetGraphics().MaxTextureSize()});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keelson: %s\n", e.what());
    return 2;
  }
  EngineLog::Info("Keelson " + Application::Version() + " running " + line.content.string());
  if (line.remoteConsole) {
    try {
      const int port = Bramble::Debuger::Console::Instance()->StartRemote(*line.remoteConsole);
      EngineLog::Info("remote console listen on " + std::to_string(port));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "keelson: %s\n", e.what());
      return 2;
    }
  }

  // The start spans frames of its own (downloads, the preload); --frames counts the game's frames.
  SetUpScriptHost(line);
  // The UI hears the window's (or the replay's) input and draws over the cameras.
  InstallScreenLayers(engine, *screen);
  AddRenderFeatures();
  if (line.editor) world::AddGizmos(engine);
  const TerminalFrontEnd terminal({line.yes, !line.window});
  try {
    Keelson::BuildLaunchScene();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keelson: the launch scene cannot be built: %s\n", e.what());
    return 1;
  }
  engine::FramePacer pacer(line.fps);
  pacer.Step(engine);  // the launch page starts its boot before its first frame
  const engine::Task<> start = StartTheGame();
  while (!start.IsDone() && !Application::QuitRequested()) pacer.Step(engine);
  if (start.IsFaulted()) {
    try {
      start.Result();
    } catch (const std::exception& e) {
      EngineLog::Error(std::string("Keelson: the game could not start: ") + e.what());
    }
    Application::Quit(1);
  }

  if (line.watch && !start.IsFaulted()) {
    try {
      ScriptHotReload::Instance()->Watch(line.content);
    } catch (const std::exception& e) {
      EngineLog::Error(std::string("Keelson: --watch: ") + e.what());
    }
  }

  // The game's frames are all drawn by the GPU: a context still being made on its thread is waited for
  // here (the start's frames before it was ready were drawn without pixels).
  try {
    screen->GetGraphics().Renderer();
  } catch (const render::GraphicsUnavailable& e) {
    std::fprintf(stderr, "keelson: %s\n", e.what());
    return 1;
  }
  // Screenshots and recorded input count the game's frames, as --frames does: the start takes as many
  // frames as its loading happens to need.
  for (const auto& shot : line.screenshots) screen->GetGraphics().AddScreenshot({shot.frame, shot.path});
  engine::ReplayInput(std::move(recordedInput));

  engine::RunOptions options;
  options.maxFrames = line.frames;
  options.framesPerSecond = line.fps;
  const int code = engine.Run(options);
  EngineLog::Info("Keelson stopped with exit code " + std::to_string(code));
  return code;
}

}  // namespace keelson::host
