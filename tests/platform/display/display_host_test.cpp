// keelson run headless, as a user runs it: recorded input reaches the script in order with its touch
// ids and positions, and replaying it draws the same picture twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/media_files.h"
#include "fixtures/test_files.h"
#include "platform/render/png_file.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace keelson::testing {
namespace {

// Reads the whole file unformatted, so two pictures can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds one command line for the replay content. The arguments are appended as they are, so
// callers must quote any path they put in them.
std::string HostCommand(const std::string& arguments) {
  return std::string(KEELSON_HOST) + " run --content " + Quoted(KEELSON_REPLAY_CONTENT) + " --fps 0 " +
         arguments;
}

TEST(HeadlessHost, ReplayedPressDragAndReleaseReachTheScriptInOrderAndDrawTheSameTwice) {
  TempDir dir;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the host is started to read it. Frames 3 and 5 each carry two events, which checks that
  // events of one frame keep the order of the file.
  std::ofstream(dir / "drag.txt") << "# press, drag, release\n"
                                     "2 touch began 0 20 30\n"
                                     "3 touch moved 0 40 30\n"
                                     "3 key down Space\n"
                                     "4 touch moved 0 40 50\n"
                                     "5 touch ended 0 40 50\n"
                                     "5 touch began 1 10 40\n"
                                     "6 touch canceled 1 10 40\n";
  const std::string input = " --input " + Quoted((dir / "drag.txt").string());
  // The last event falls on frame 6, so the picture of frame 7 is taken after all input has been
  // handled, and within the 8 frames run.
  const Outcome first = RunProgram(
      HostCommand("--size 64x96 --frames 8" + input + " --screenshot 7:" + Quoted((dir / "a.png").string())));
  // A failed run stops the test here, since the picture read further down might not exist.
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ExpectInOrder(first.output,
                {"touch 0 Began 20,30", "touch 0 Moved 40,30", "key Space down", "touch 0 Moved 40,50",
                 "touch 0 Ended 40,50", "touch 1 Began 10,40", "touch 1 Canceled 10,40"});
  const Outcome second = RunProgram(
      HostCommand("--size 64x96 --frames 8" + input + " --screenshot 7:" + Quoted((dir / "b.png").string())));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const render::Image a = render::ReadPng(dir / "a.png");
  EXPECT_EQ(a.width, 64);
  EXPECT_EQ(a.height, 96);
  // The encoded files are compared, not just the pixels, so the PNG writing has to be repeatable
  // as well.
  EXPECT_EQ(Bytes(dir / "a.png"), Bytes(dir / "b.png"));
  // The marker's box starts at the latest touch: 10,40 from the bottom left is row 96 - 40 from the
  // top; the glyph fills the box a few pixels in.
  const uint8_t* at = &a.rgba[(size_t(96 - 40 + 8) * 64 + 10 + 6) * 4];
  EXPECT_GT(at[0], 150) << "no marker at the touch";
}

TEST(HeadlessHost, BadInputFileAndScreenshotPathAreNamed) {
  TempDir dir;
  std::ofstream(dir / "bad.txt") << "2 touch began 0 20 30\n2 swipe left\n";
  const Outcome bad = RunProgram(HostCommand("--frames 2 --input " + Quoted((dir / "bad.txt").string())));
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.output.find("keelson: " + (dir / "bad.txt").string() +
                            " line 2: unknown event 'swipe' (touch, key or text)"),
            std::string::npos)
      << bad.output;
  const Outcome missing =
      RunProgram(HostCommand("--frames 2 --input " + Quoted((dir / "none.txt").string())));
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.output.find("the input file '" + (dir / "none.txt").string() + "' cannot be read"),
            std::string::npos);
  // A device that never ends is refused at a cap, not read until memory runs out.
  const Outcome endless = RunProgram(HostCommand("--frames 2 --input /dev/zero"));
  EXPECT_EQ(endless.exitCode, 2) << endless.output;
  EXPECT_NE(endless.output.find("keelson: the input file '/dev/zero' is larger than 64 MiB"),
            std::string::npos)
      << endless.output;
  // A screenshot that cannot be written is an error; the game runs on to its end.
  const Outcome shot = RunProgram(
      HostCommand("--size 32x32 --frames 3 --screenshot 1:" + Quoted((dir / "no/dir.png").string())));
  EXPECT_EQ(shot.exitCode, 0) << shot.output;
  EXPECT_NE(shot.output.find("Render: a screenshot was not written: cannot write '" +
                             (dir / "no/dir.png").string() + "': No such file or directory"),
            std::string::npos)
      << shot.output;
}

// Packs a pixel as red, green, blue, alpha from the highest byte down, so opaque red reads
// 0xff0000ff. Rows count from the top, and x and y must lie inside the image. Each byte is widened
// to unsigned before the shift, because a red of 128 or more shifted by 24 would not fit a signed
// int.
uint32_t PixelAt(const render::Image& image, int x, int y) {
  const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(HeadlessHost, ScriptRenderPassRunsForEveryCameraAndAFailingPassStopsNothingElse) {
  TempDir dir;
  // Names each picture after its frame, so the checks below can find it again by number: frame 2
  // is written to 2.png.
  auto shot = [&](int frame) {
    return " --screenshot " + std::to_string(frame) + ":" +
           Quoted((dir / (std::to_string(frame) + ".png")).string());
  };
  // The safe area ends at row 10 + 76 = 86, inside the height of 96, so it is accepted. Frame 12
  // is both the last frame and the last picture, since screenshot frames count from 1.
  const Outcome run = RunProgram(
      std::string(KEELSON_HOST) + " run --content " + Quoted(KEELSON_SCRIPT_PASS_CONTENT) +
      " --fps 0 --size 64x96 --dpi 320 --safe-area 0,10,64,76 --frames 12" + shot(2) + shot(3) + shot(12));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("screen 64x96 dpi 320 safe 0,10,64,76"), std::string::npos) << run.output;
  // Two rounds are listed so that the pass is seen to run for both cameras again, in the same
  // order, and not just once.
  ExpectInOrder(run.output,
                {"pass first 64x96", "pass second 64x96", "pass first 64x96", "pass second 64x96"});
  // The failing pass is reported in the log, while the exit code above stays 0 and the other
  // passes keep running.
  EXPECT_NE(run.output.find("Render: a render pass failed: no temporary render texture named '_Nothing' in "
                            "this camera"),
            std::string::npos)
      << run.output;
  // The second camera shows the first one's copy: its red and the yellow square, not its own blue.
  for (int frame : {2, 3}) {
    const render::Image image = render::ReadPng(dir / (std::to_string(frame) + ".png"));
    // Pixel 2,2 lies near the corner, away from the square in the middle, so it shows the plain
    // background colour.
    EXPECT_EQ(PixelAt(image, 2, 2), 0xff0000ffu) << "frame " << frame;
    const uint32_t centre = PixelAt(image, 32 + 6, 48 + 8);  // the glyph's box starts at the centre
    EXPECT_GT(centre >> 24, 150u) << "frame " << frame;
    // Red and green both high make yellow. The limit of 150 instead of 255 leaves room for
    // softened glyph edges.
    EXPECT_GT((centre >> 16) & 255, 150u) << "no square in frame " << frame;
  }
  // Removed, the pass no longer runs; the broken one fails every frame and draws nothing.
  EXPECT_EQ(PixelAt(render::ReadPng(dir / "12.png"), 2, 2), 0x0000ffffu);
}

// The script's lines of a run: its passes, its errors and what it printed, in order.
std::vector<std::string> ScriptLines(const std::string& output, std::string& graphics) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.find("graphics libraries:") != std::string::npos)
      graphics = line;
    else if (line.find("pass ") != std::string::npos || line.find("Render:") != std::string::npos ||
             line.find("screen ") != std::string::npos)
      lines.push_back(line);
  }
  return lines;
}

TEST(HeadlessHost, RendererNoneLoadsNoGraphicsDriverAndGivesTheScriptWhatTheGpuDoes) {
  const std::string run = std::string(KEELSON_HOST) + " run --content " +
                          Quoted(KEELSON_SCRIPT_PASS_CONTENT) + " --fps 0 --size 64x96 --frames 8";
  const Outcome gpu = RunProgram(run);
  const Outcome none = RunProgram(run + " --renderer none");
  ASSERT_EQ(gpu.exitCode, 0) << gpu.output;
  ASSERT_EQ(none.exitCode, 0) << none.output;
  std::string gpuGraphics, noneGraphics;
  const auto gpuLines = ScriptLines(gpu.output, gpuGraphics);
  EXPECT_EQ(ScriptLines(none.output, noneGraphics), gpuLines);
  EXPECT_GE(gpuLines.size(), 10u) << gpu.output;
  EXPECT_NE(gpuGraphics.find("libEGL"), std::string::npos) << gpuGraphics;
  EXPECT_EQ(noneGraphics, "[Log] graphics libraries: ") << none.output;
  // Nothing to read back.
  const Outcome shot = RunProgram(run + " --renderer none --screenshot 2:x.png");
  EXPECT_EQ(shot.exitCode, 2);
  EXPECT_NE(shot.output.find("keelson: --screenshot needs --renderer gpu: --renderer none draws no pixels"),
            std::string::npos)
      << shot.output;
}

// SDL2 (with ALSA) and libcurl are opened when the window, the sound or a download first needs them:
// a headless run that plays and fetches nothing never loads them, nor the libraries they bring.
TEST(HeadlessHost, ARunThatOpensNoWindowPlaysNothingAndFetchesNothingLoadsNeitherSdlNorCurl) {
  for (const char* renderer : {"gpu", "none"}) {
    const Outcome run = RunProgram(std::string(KEELSON_HOST) + " run --content " +
                                   Quoted(KEELSON_SCRIPT_PASS_CONTENT) +
                                   " --fps 0 --size 64x96 --frames 4 --renderer " + renderer);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[Log] window, sound and HTTP libraries: \n"), std::string::npos)
        << renderer << ": " << run.output;
  }
}

// Made and deleted every frame, a screen-sized temporary kept llvmpipe's memory growing by about its
// size each frame (1.4 MB at 512x512); taken from the renderer's pool, the process stays as it is.
TEST(HeadlessHost, ATemporaryBlittedEveryFrameLeavesTheTargetsAndTheMemoryFlat) {
  const Outcome run =
      RunProgram(std::string(KEELSON_HOST) + " run --content " + Quoted(KEELSON_TEMPORARY_PASS_CONTENT) +
                 " --fps 0 --size 512x512 --frames 121");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  long long targets[2] = {}, resident[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string mark = "frame " + std::to_string(i == 0 ? 20 : 120) + " targets ";
    const size_t at = run.output.find(mark);
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(
        std::sscanf(run.output.c_str() + at + mark.size(), "%lld resident %lld", &targets[i], &resident[i]),
        2);
  }
  EXPECT_EQ(targets[1], targets[0]);
  EXPECT_LT(resident[1] - resident[0], 40ll << 20) << "100 frames of 512x512 targets are 200 MB";
}

TEST(HeadlessHost, BadScreenOptionsAreNamed) {
  struct Case {
    const char* options;
    const char* error;
  };
  // Zero is a readable number but is refused as a density, so it has a different message from
  // "wide". The area 0,10,64,90 ends at row 100, past the height of 96. In the last case x plus
  // width is 4294967294, which does not fit a 32-bit int, so the bounds check must not wrap round
  // and accept it. That case gives no size, so its expected text stops before the screen is named.
  const Case cases[] = {
      {"--dpi 0", "keelson: --dpi needs a number above 0"},
      {"--dpi wide", "keelson: --dpi needs a number of 0 or more, not 'wide'"},
      {"--safe-area 0,0,64",
       "keelson: --safe-area needs X,Y,WIDTH,HEIGHT in whole pixels of 0 or more, not '0,0,64'"},
      {"--size 64x96 --safe-area 0,10,64,90",
       "keelson: --safe-area 0,10,64,90 reaches past the screen of 64x96"},
      {"--safe-area 2147483647,0,2147483647,1",
       "keelson: --safe-area 2147483647,0,2147483647,1 reaches past"},
  };
  for (const Case& c : cases) {
    const Outcome run = RunProgram(HostCommand(std::string(c.options) + " --frames 1"));
    // The options are attached to each failure, because all the cases share these two lines.
    EXPECT_EQ(run.exitCode, 2) << c.options;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << c.options << ": " << run.output;
  }
}

TEST(WindowHost, DrawsInAWindowUnderXvfbAndTakesItsInput) {
  Xvfb x;
  if (x.Display().empty())
    GTEST_SKIP() << "Xvfb cannot start here (Debian package xvfb); the window is not tested";
  TempDir dir;
  std::ofstream(dir / "press.txt") << "2 touch began 0 20 30\n3 touch ended 0 20 30\n";
  const Outcome run = RunProgram("env DISPLAY=" + x.Display() + " SDL_AUDIODRIVER=dummy " +
                                 HostCommand("--window --size 64x96 --frames 6 --input " +
                                             Quoted((dir / "press.txt").string()) +
                                             " --screenshot 5:" + Quoted((dir / "w.png").string()) +
                                             " --trace " + Quoted((dir / "trace.json").string())));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ExpectInOrder(run.output, {"touch 0 Began 20,30", "touch 0 Ended 20,30"});
  const render::Image shot = render::ReadPng(dir / "w.png");
  const uint8_t* at = &shot.rgba[(size_t(96 - 30 + 8) * 64 + 20 + 6) * 4];
  EXPECT_GT(at[0], 150) << "no marker at the press";

  // The window's events are polled first in every frame, so what is polled reaches the game in the
  // same frame: the pump's span comes before the input's delivery.
  std::ifstream in(dir / "trace.json");
  const nlohmann::json events = nlohmann::json::parse(in).at("traceEvents");
  std::vector<std::pair<double, std::string>> spans;
  for (const auto& e : events)
    if (e.value("cat", "") == "system") {
      const std::string name = e.at("name");
      if (name == "Window events" || name == "Input delivery") spans.emplace_back(e.at("ts").get<double>(), name);
    }
  std::sort(spans.begin(), spans.end());
  ASSERT_GE(spans.size(), 12u) << run.output;
  for (size_t i = 0; i + 1 < spans.size(); i += 2) {
    EXPECT_EQ(spans[i].second, "Window events");
    EXPECT_EQ(spans[i + 1].second, "Input delivery");
  }
}

// With no camera drawing, the screen is cleared to black each frame rather than keeping the last
// picture, in a window as headless.
TEST(WindowHost, TheScreenIsClearedWhenNoCameraDraws) {
  Xvfb x;
  struct Mode {
    std::string prefix, options;
  };
  std::vector<Mode> modes = {{"", ""}};
  if (!x.Display().empty())
    modes.push_back({"env DISPLAY=" + x.Display() + " SDL_AUDIODRIVER=dummy ", "--window"});
  for (const Mode& mode : modes) {
    TempDir dir;
    const Outcome run =
        RunProgram(mode.prefix + std::string(KEELSON_HOST) + " run --content " +
                   Quoted(KEELSON_CAMERA_OFF_CONTENT) + " --fps 0 " + mode.options +
                   " --size 32x32 --frames 20 --screenshot 3:" + Quoted((dir / "on.png").string()) +
                   " --screenshot 20:" + Quoted((dir / "off.png").string()));
    ASSERT_EQ(run.exitCode, 0) << mode.options << ": " << run.output;
    ASSERT_NE(run.output.find("camera off"), std::string::npos) << run.output;
    const render::Image on = render::ReadPng(dir / "on.png"), off = render::ReadPng(dir / "off.png");
    for (auto [px, py] : {std::pair{0, 0}, {16, 16}, {31, 31}}) {
      EXPECT_EQ(PixelAt(on, px, py), 0x00ff00ffu)
          << mode.options << " the camera's green at " << px << "," << py;
      EXPECT_EQ(PixelAt(off, px, py), 0x000000ffu) << mode.options << " black at " << px << "," << py;
    }
  }
  if (x.Display().empty())
    GTEST_SKIP() << "Xvfb cannot start here (Debian package xvfb); the window is not tested";
}

// The lines of the output that speak of sound: the host's own and whatever the sound library prints.
std::vector<std::string> SoundLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < output.size()) {
    size_t end = output.find('\n', from);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(from, end - from);
    if (line.find("ALSA") != std::string::npos || line.find("audio") != std::string::npos ||
        line.find("sound") != std::string::npos)
      lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// A game that plays a sound where the sound device cannot open (ALSA asked for a device that does not
// exist): a window run says so in one line of its own and plays silent; a headless run, silent anyway,
// says nothing.
TEST(WindowHost, NoSoundDeviceIsOneLineWithoutTheSoundLibrarysOwn) {
  Xvfb x;
  TempDir dir;
  WriteTestFile(dir / "game/chime.wav", Wav(1, 8000, 800));
  WriteTestFile(dir / "game/bundle.js", R"(
    (async () => {
      const chime = native.Engine.AudioSource.AddTo(native.Engine.SceneObject.Create('speaker'));
      chime.SetClip(await native.Keelson.ResourceManager.LoadMusicAsset('chime.wav'));
      chime.Play();
      console.log('chime playing ' + chime.isPlaying);
      native.Engine.Application.Quit(0);
    })();
  )");
  const std::string run = "env SDL_AUDIODRIVER=alsa AUDIODEV=keelson-no-such-device ";
  const std::string game = std::string(KEELSON_HOST) + " run --content " + Quoted((dir / "game").string()) +
                           " --fps 60 --size 32x32 --frames 600";  // the load ends the run; the frames bound it
  const Outcome headless = RunProgram(run + game);
  ASSERT_EQ(headless.exitCode, 0) << headless.output;
  ASSERT_NE(headless.output.find("chime playing true"), std::string::npos) << headless.output;
  EXPECT_EQ(SoundLines(headless.output), std::vector<std::string>{}) << headless.output;
  if (x.Display().empty())
    GTEST_SKIP() << "Xvfb cannot start here (Debian package xvfb); the window is not tested";
  const Outcome window = RunProgram(run + "DISPLAY=" + x.Display() + " " + game + " --window");
  ASSERT_EQ(window.exitCode, 0) << window.output;
  ASSERT_NE(window.output.find("chime playing true"), std::string::npos) << window.output;
  const std::vector<std::string> lines = SoundLines(window.output);
  ASSERT_EQ(lines.size(), 1u) << window.output;
  EXPECT_EQ(lines[0].rfind("[Warning] Keelson: no audio device opens: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("; the game runs without sound"), std::string::npos) << lines[0];
}

TEST(WindowHost, NoDisplayIsNamed) {
  // Both variables are removed, so a desktop session that happens to run the tests cannot supply
  // the display.
  const Outcome run = RunProgram("env -u DISPLAY -u WAYLAND_DISPLAY " + HostCommand("--window --frames 2"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("keelson: --window needs a display"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace keelson::testing
