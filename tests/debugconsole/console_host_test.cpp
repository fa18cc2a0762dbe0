// The console in a real host, headless, driven by recorded input: the key of ~ opens it before anything
// made it, a typed line runs as a command, and the screenshot shows the dimmed game under its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "console_fixture.h"
#include "platform/render/png_file.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace Bramble::Debuger {
namespace {

using keelson::testing::Quoted;

struct Picture {
  int medianBrightness = 0;  // text is the lesser part: the median is the backdrop's or the game's
  int brightTopRight = 0, brightBottom = 0;  // text pixels: the dimmed game is never this bright
};

Picture Measure(const std::filesystem::path& png) {
  const keelson::render::Image image = keelson::render::ReadPng(png);
  Picture picture;
  std::vector<int> brightness;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
      brightness.push_back((p[0] + p[1] + p[2]) / 3);
      if (p[0] < 170 || p[1] < 170 || p[2] < 170) continue;
      picture.brightTopRight += x > image.width / 2 && y < image.height / 4;
      picture.brightBottom += y > image.height * 9 / 10;
    }
  std::nth_element(brightness.begin(), brightness.begin() + brightness.size() / 2, brightness.end());
  picture.medianBrightness = brightness[brightness.size() / 2];
  return picture;
}

keelson::testing::Outcome RunHost(const std::filesystem::path& data, const std::string& extra) {
  return keelson::testing::RunProgram(
      "XDG_DATA_HOME=" + Quoted(data.string()) + " " + Quoted(KEELSON_HOST) + " run --content " +
      Quoted(KEELSON_DEMO_CONTENT) +
      " --size 320x693 --frames 40 --screenshot 40:" + Quoted((data / "frame.png").string()) + " " + extra);
}

TEST(ConsoleInAHost, TheTildeKeyOpensItAndATypedLineRuns) {
  keelson::testing::TempDir dir;
  const auto plain = dir / "plain", typed = dir / "typed";
  std::filesystem::create_directories(plain);
  std::filesystem::create_directories(typed);
  std::ofstream(dir / "input.txt") << "# the key of ~, then a command line typed and entered\n"
                                      "1 key down `\n1 key up `\n2 text fps 2\n3 key down Return\n"
                                      "3 key up Return\n";
  const auto a = RunHost(plain, "");
  ASSERT_EQ(a.exitCode, 0) << a.output;
  const auto b = RunHost(typed, "--input " + Quoted((dir / "input.txt").string()));
  ASSERT_EQ(b.exitCode, 0) << b.output;

  const Picture game = Measure(plain / "frame.png"), console = Measure(typed / "frame.png");
  EXPECT_GT(game.medianBrightness, 8);
  EXPECT_LT(console.medianBrightness, game.medianBrightness / 2);  // the backdrop over the game
  EXPECT_GT(console.brightBottom, 20);                             // the command line and the percentage
  EXPECT_GT(console.brightTopRight, 100);  // the overlay of "fps 2": the rate and three memory lines

  std::string logged;
  for (const auto& file : std::filesystem::directory_iterator(typed / "keelson" / "Log"))
    logged += keelson::testing::ReadFile(file.path());
  EXPECT_NE(logged.find(">>> fps 2"), std::string::npos) << logged;
}

}  // namespace
}  // namespace Bramble::Debuger
