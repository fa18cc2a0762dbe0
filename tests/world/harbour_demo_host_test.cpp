// The demo's harbour as `make run` shows it, headless: the script hears its boat pass the buoy and hit
// the rock while the rain starts and stops, and a frame of the harbour in the rain matches its golden
// (KEELSON_UPDATE_GOLDEN=1 writes the golden from the frame instead).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "picture_compare.h"
#include "platform/render/png_file.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;

Outcome RunDemo(const TempDir& data, const std::string& switches) {
  return RunProgram("env XDG_DATA_HOME=" + Quoted((data.Path() / "data").string()) + " " + Quoted(KEELSON_HOST) +
                    " run --content " + Quoted(KEELSON_DEMO_CONTENT) + " " + switches);
}

size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// The whole voyage, to the demo's own end.
TEST(HarbourDemo, TheScriptHearsTheBoatPassTheBuoyAndHitTheRockWhileItRains) {
  TempDir data;
  const Outcome outcome = RunDemo(data, "--renderer none");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  ExpectInOrder(outcome.output,
                {"[demo] the rain starts", "[demo] the boat entered Buoy", "[demo] the boat left Buoy",
                 "[demo] the boat hit Rock", "[demo] the rain stops", "[demo] quitting after"});
  for (const char* line : {"the boat entered", "the boat left", "the boat hit"})
    EXPECT_EQ(Count(outcome.output, line), 1u) << line << "\n" << outcome.output;
  EXPECT_EQ(outcome.output.find("[Error]"), std::string::npos) << outcome.output;
}

// A pixel that `brighter` shows as a raindrop over what `under` shows there: rain lightens every
// channel, blue most. Drops are random and fall by the clock, so they are left out of the comparison
// and counted instead.
bool RainOver(const uint8_t* brighter, const uint8_t* under) {
  return brighter[2] - under[2] >= 40 && brighter[1] - under[1] >= 15 && brighter[0] - under[0] >= 15;
}

// Frame 120 at 30 frames a second: the boat has hit the rock and rests there, the camera has caught up
// with it, the light has faded to the rain's and the rain has a while to go.
TEST(HarbourDemo, TheHarbourInTheRainMatchesItsGolden) {
  TempDir dir;
  const fs::path shot = dir.Path() / "harbour.png";
  const Outcome outcome = RunDemo(dir, "--size 120x260 --fps 30 --frames 120 --screenshot 120:" + Quoted(shot.string()));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  ASSERT_NE(outcome.output.find("[demo] the boat hit Rock"), std::string::npos) << outcome.output;
  ASSERT_EQ(outcome.output.find("[demo] the rain stops"), std::string::npos) << outcome.output;
  render::Image frame = render::ReadPng(shot);
  const fs::path goldenPath = fs::path(KEELSON_GOLDEN_DIR) / "harbour_rain.png";
  if (std::getenv("KEELSON_UPDATE_GOLDEN")) {
    render::WritePng(goldenPath, frame.width, frame.height, frame.rgba);
    return;
  }
  render::Image golden = render::ReadPng(goldenPath);
  ASSERT_EQ(frame.width, golden.width);
  ASSERT_EQ(frame.height, golden.height);
  int64_t rainInFrame = 0, rainInGolden = 0;
  for (size_t p = 0; p + 3 < golden.rgba.size(); p += 4) {
    uint8_t* a = &frame.rgba[p];
    uint8_t* g = &golden.rgba[p];
    const bool inFrame = RainOver(a, g), inGolden = RainOver(g, a);
    rainInFrame += inFrame, rainInGolden += inGolden;
    if (inFrame || inGolden) std::copy(g, g + 4, a);
  }
  const int64_t pixels = int64_t(golden.width) * golden.height;
  EXPECT_GT(rainInGolden, pixels / 200) << "the golden shows rain";
  EXPECT_GT(rainInFrame, rainInGolden / 3) << "the frame shows rain as the golden does: " << rainInFrame
                                           << " drop pixels against " << rainInGolden << "; frame: " << shot;
  const host::PictureTolerance tolerance{16, 0.01};
  const host::PictureDifference difference = host::ComparePictures(frame, golden, tolerance);
  if (difference.Within(tolerance) && !HasFailure()) return;
  // Kept where the build is, to look at: the shot as taken, and the difference with the rain left out.
  const fs::path kept = fs::path(KEELSON_FAILED_PICTURES_DIR);
  fs::copy_file(shot, kept / "harbour_rain.actual.png", fs::copy_options::overwrite_existing);
  render::WritePng(kept / "harbour_rain.diff.png", difference.image.width, difference.image.height,
                   difference.image.rgba);
  ADD_FAILURE() << difference.differingPixels << " of " << pixels << " pixels differ from the golden by more than "
                << tolerance.maxChannelDiff << " (the largest difference " << difference.largestChannelDiff
                << ", where " << tolerance.maxDifferentShare * 100 << " % may); see " << kept.string()
                << "/harbour_rain.actual.png and .diff.png";
}

}  // namespace
}  // namespace keelson::testing
