// The demo's voyage as `make run` plays it headless: the recorded race reaches the finish with its
// score, and the finish screen matches its golden (KEELSON_UPDATE_GOLDEN=1 writes the golden from the
// frame instead); in a window under Xvfb the same race finishes and the boat's positions come back
// from keelson-harbor. Frames are counted, not time: the recording and the script count the same ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "harbor_process.h"
#include "picture_compare.h"
#include "platform/render/png_file.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;

const std::string kRecording = std::string(KEELSON_DEMO_CONTENT) + "/voyage/finish.input";
// The finish panel has been up for three seconds at the screenshot; "Sail again" is pressed at 810.
constexpr int kFinishShot = 760, kFrames = 830;

Outcome RunVoyage(const TempDir& data, const std::string& prefix, const std::string& switches) {
  return RunProgram(prefix + "env XDG_DATA_HOME=" + Quoted((data.Path() / "data").string()) + " " +
                    Quoted(KEELSON_HOST) + " run --content " + Quoted(KEELSON_DEMO_CONTENT) +
                    " --size 360x780 --fps 60 --frames " + std::to_string(kFrames) + " --input " +
                    Quoted(kRecording) + " " + switches);
}

// The race as recorded: extra time from the ad, the first buoy, a rock that stops the boat, the other
// two buoys, the finish with its score, and a second start from the finish panel.
void ExpectTheRecordedRace(const Outcome& outcome) {
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  ExpectInOrder(outcome.output,
                {"[demo] voyage: the start gun at frame 120", "[demo] voyage: the rain comes",
                 "[demo] voyage: rounded Buoy (1 of 3)", "[demo] the boat hit Rock 2",
                 "[demo] voyage: rounded Buoy 2 (2 of 3)", "[demo] voyage: rounded Buoy 3 (3 of 3)",
                 "[demo] voyage: the finish at frame ", "[demo] voyage: sail again",
                 "[demo] voyage: the start gun at frame 810"});
  // Contacts come from physics steps paced by real time, so a loaded machine may see the last buoy a
  // frame early or late; the score's whole seconds do not move with it.
  EXPECT_TRUE(std::regex_search(outcome.output, std::regex(R"(the finish at frame 5(6[7-9]|7[01]): 3 of 3 marks )"
                                                           R"(in 0:07\.[3-5], score 620)")))
      << outcome.output;
  EXPECT_NE(outcome.output.find("[demo] voyage: 10 s more on the clock for the ad"), std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("[Error]"), std::string::npos) << outcome.output;
}

TEST(VoyageDemo, TheRecordedRaceFinishesWithItsScoreAndTheFinishScreenMatchesItsGolden) {
  TempDir dir;
  const fs::path shot = dir.Path() / "finish.png";
  const Outcome outcome =
      RunVoyage(dir, "", "--screenshot " + std::to_string(kFinishShot) + ":" + Quoted(shot.string()));
  ExpectTheRecordedRace(outcome);
  EXPECT_NE(outcome.output.find("[demo] voyage: no harbor server (no -harbor HOST:PORT); the race goes on"),
            std::string::npos)
      << outcome.output;
  ASSERT_TRUE(fs::exists(shot)) << outcome.output;
  render::Image frame = render::ReadPng(shot);
  const fs::path goldenPath = fs::path(KEELSON_GOLDEN_DIR) / "voyage_finish.png";
  if (std::getenv("KEELSON_UPDATE_GOLDEN")) {
    render::WritePng(goldenPath, frame.width, frame.height, frame.rgba);
    return;
  }
  const render::Image golden = render::ReadPng(goldenPath);
  ASSERT_EQ(frame.width, golden.width);
  ASSERT_EQ(frame.height, golden.height);
  // The keeper on the pier blinks by the clock, and the follow camera eases by real frame time, so a
  // loaded machine leaves it a few pixels off (seen: 0.57 % of pixels, the pier's edge): 2 % is far
  // below what a missing panel, boat or buoy changes.
  const host::PictureTolerance tolerance{16, 0.02};
  const host::PictureDifference difference = host::ComparePictures(frame, golden, tolerance);
  if (difference.Within(tolerance)) return;
  const fs::path kept = fs::path(KEELSON_FAILED_PICTURES_DIR);
  fs::copy_file(shot, kept / "voyage_finish.actual.png", fs::copy_options::overwrite_existing);
  render::WritePng(kept / "voyage_finish.diff.png", difference.image.width, difference.image.height,
                   difference.image.rgba);
  ADD_FAILURE() << difference.differingPixels << " pixels differ from the golden by more than "
                << tolerance.maxChannelDiff << " (the largest difference " << difference.largestChannelDiff
                << "); see " << kept.string() << "/voyage_finish.actual.png and .diff.png";
}

TEST(VoyageDemo, RacesInAWindowUnderXvfbWithItsPositionsBackFromKeelsonHarbor) {
  Xvfb x;
  if (x.Display().empty())
    GTEST_SKIP() << "Xvfb cannot start here (Debian package xvfb); the window is not tested";
  harbor::HarborProcess harbor;
  TempDir dir;
  const Outcome outcome = RunVoyage(dir, "env DISPLAY=" + x.Display() + " SDL_AUDIODRIVER=dummy ",
                                    "--window -harbor " + harbor.Address());
  ExpectTheRecordedRace(outcome);
  EXPECT_NE(outcome.output.find("[demo] voyage: the harbor sent our position back: boat at "), std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("the race goes on without"), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace keelson::testing
