// The console on screen at 640 x 1386 on llvmpipe, a frame of one camera with the console closed, with
// the overlay (frame rate and memory), open on a full page that stays put (its layouts kept), and open
// while a message arrives every frame (the page laid out again each frame). Each frame ends with a
// one-pixel read-back, so the GPU's work is in the frame time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "debugconsole/console.h"
#include "debugconsole/console_view.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen.h"
#include "platform/render/graphics.h"

#include "headless_gpu.h"

namespace {

using keelson::bench::HeadlessGpu;
using keelson::bench::SyncGpu;

using namespace keelson;
using Bramble::Debuger::Console;
namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 1386;

enum class Shown { Closed, Overlay, OpenIdle, OpenStreaming };

void ConsoleFrame(benchmark::State& state, Shown shown) {
  const fs::path data = fs::temp_directory_path() / ("keelson-console-view-" + std::to_string(getpid()));
  fs::create_directories(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  engine::Preferences::UseStore(data / "preferences.db");
  engine::Screen::Set(kWidth, kHeight, 96);
  {
    render::Graphics graphics(HeadlessGpu().GetGl(), kWidth, kHeight);
    auto engine = std::make_unique<engine::Engine>();
    graphics.Install(*engine);
    Bramble::Debuger::InstallConsoleView(*engine);
    engine::SceneObject::Create("camera").AddComponent<engine::Camera>();
    Console::ResetQuitting();
    Console* console = Console::Instance();
    for (int i = 0; i < 300; ++i) Console::Log("a message of the game, number " + std::to_string(i), "");
    if (shown == Shown::Overlay) console->ProcessCmd("fps 2");
    if (shown == Shown::OpenIdle || shown == Shown::OpenStreaming) Console::SetIsOpen(true);
    engine->Step(1.0 / 60);
    auto& renderer = graphics.Renderer();
    int streamed = 0;
    for (auto _ : state) {
      if (shown == Shown::OpenStreaming) Console::Log("streamed " + std::to_string(streamed++), "");
      engine->Step(1.0 / 60);
      SyncGpu(renderer.GetGl(), renderer.ScreenFramebuffer());
    }
    state.counters["page_chars"] = static_cast<double>(console->PageText().size());
    Console::SetIsOpen(false);
    engine.reset();  // its systems refer to the graphics
  }
  engine::Preferences::Close();
  fs::remove_all(data);
}
BENCHMARK_CAPTURE(ConsoleFrame, closed, Shown::Closed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ConsoleFrame, overlay, Shown::Overlay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ConsoleFrame, open_idle, Shown::OpenIdle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ConsoleFrame, open_streaming, Shown::OpenStreaming)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
