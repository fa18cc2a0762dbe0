// Pictures in keelson test, as a game developer runs them on llvmpipe: a test draws an 8 x 8 sprite
// on a 64 x 64 screen and compares the frame with its golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/test_files.h"
#include "platform/render/png_file.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;

// Runs the real host program on a small game and judges it from outside, by its exit code, its
// output and the PNG files it leaves. WriteSprite and WriteTest put the sprite and a test script
// into the temp folder, and Test then runs whatever lies there, so the files have to be written
// before each run they should affect. The golden stays in that folder from one run to the next
// within a test, which is why the order of WriteGolden, the changes and the later runs matters.
class Pictures : public ::testing::Test {
 protected:
  void SetUp() override { WriteSprite(255); }

  // Writing again replaces dot.png, so a test can take its golden with one red and then run
  // against another.
  void WriteSprite(uint8_t red) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8 * 8; ++i) rgba.insert(rgba.end(), {red, 0, 0, 255});
    fs::create_directories(temp_ / "game");
    render::WritePng(temp_ / "game/dot.png", 8, 8, rgba);
  }

  // The boat at x world units (100 pixels each) right of the centre, over a dark blue sea.
  void WriteTest(double x, const std::string& tolerance = "", const std::string& pragma = "// @renderer gpu\n") {
    WriteTestFile(temp_ / "tests/boat.test.js",
                  "// A boat on the sea.\n" + pragma +
                      "const { SceneObject, Camera, SpriteRenderer, Color, Vector3 } = native.Engine;\n"
                      "exports['the boat'] = async () => {\n"
                      "  const eye = SceneObject.Create('eye');\n"
                      "  eye.transform.position = new Vector3(0, 0, -10);\n"
                      "  const camera = Camera.AddTo(eye);\n"
                      "  camera.orthographicSize = 0.32;\n"
                      "  camera.backgroundColor = new Color(0, 0, 0.5, 1);\n"
                      "  const boat = SceneObject.Create('boat');\n"
                      "  boat.transform.position = new Vector3(" + std::to_string(x) + ", 0, 0);\n"
                      "  SpriteRenderer.AddTo(boat).SetSprite(await native.Keelson.ResourceManager.LoadSprite('dot.png'));\n"
                      "  await native.KeelsonTest.Screen.ExpectPicture('golden/boat.png'" + tolerance + ");\n"
                      "};\n");
  }

  // The options go in unquoted, so one string can carry several arguments. XDG_DATA_HOME points
  // into the temp folder, which keeps the run apart from the user's own data.
  Outcome Test(const std::string& options = "") {
    return RunProgram("env XDG_DATA_HOME=" + Quoted((temp_ / "data").string()) + " " + Quoted(KEELSON_HOST) +
                      " test --root " + Quoted(temp_.Path().string()) + " --content " +
                      Quoted((temp_ / "game").string()) + " --size 64x64 " + options + " " +
                      Quoted((temp_ / "tests").string()));
  }

  fs::path Golden() const { return temp_ / "tests/golden/boat.png"; }
  fs::path Actual() const { return temp_ / "tests/golden/boat.actual.png"; }
  fs::path Difference() const { return temp_ / "tests/golden/boat.diff.png"; }

  // Packs each pixel as 0xRRGGBBAA to compare it whole, alpha included. The casts come before the
  // shifts because a byte promotes to int, where 255 << 24 does not fit.
  static int CountPixels(const render::Image& image, uint32_t rgba) {
    int n = 0;
    for (size_t p = 0; p < image.rgba.size(); p += 4)
      n += (uint32_t(image.rgba[p]) << 24 | uint32_t(image.rgba[p + 1]) << 16 | uint32_t(image.rgba[p + 2]) << 8 |
            image.rgba[p + 3]) == rgba;
    return n;
  }

  // The golden of the boat at the centre, written by --update-pictures.
  void WriteGolden() {
    // A fatal assertion here ends only this helper, and the calling test goes on. The expected
    // "(there was none)" allows one call per test, before any golden exists.
    WriteTest(0);
    const Outcome outcome = Test("--update-pictures");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    ASSERT_NE(outcome.output.find("wrote the golden " + Golden().string() + " (there was none)"), std::string::npos)
        << outcome.output;
  }

  TempDir temp_;
};

// The sea is the script's blue of 0.5, stored as 128 or 0x80. Magenta is what the difference image
// shows for a pixel that differs.
constexpr uint32_t kRed = 0xff0000ff, kSea = 0x000080ff, kMagenta = 0xff00ffff;

TEST_F(Pictures, UpdatingWritesTheFrameAsTheGoldenAndTheSameFramePassesAgainstIt) {
  WriteGolden();
  const render::Image golden = render::ReadPng(Golden());
  ASSERT_EQ(golden.width, 64);
  ASSERT_EQ(golden.height, 64);
  EXPECT_EQ(CountPixels(golden, kRed), 64) << "the 8 x 8 sprite";
  // The two counts add up to the whole frame of 4096, so no pixel on the sprite's edge may be a
  // blend of red and sea.
  EXPECT_EQ(CountPixels(golden, kSea), 64 * 64 - 64);

  const Outcome again = Test();
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.output.find("ok   tests/boat.test.js: the boat"), std::string::npos) << again.output;
  // The actual frame is written only beside a failure, so a passing run must leave none.
  EXPECT_FALSE(fs::exists(Actual()));
  const Outcome update = Test("--update-pictures");
  EXPECT_EQ(update.exitCode, 0) << update.output;
  EXPECT_EQ(update.output.find("wrote the golden"), std::string::npos) << "a golden that matches stays\n"
                                                                        << update.output;
}

TEST_F(Pictures, AMovedSpriteFailsNamingTheDifferenceAndWritesTheFrameAndTheDifferenceImage) {
  WriteGolden();
  WriteTest(0.04);  // 4 pixels to the right: 4 columns of 8 pixels uncovered, 4 newly covered
  // 64 / 4096 is 0.015625, which the report prints as 1.562 %. The largest difference is in red,
  // which goes from 0 to 255 or back; blue changes by only 128. With no tolerance given, the
  // limits are 3 per channel and no differing pixel at all.
  const Outcome moved = Test();
  EXPECT_EQ(moved.exitCode, 1) << moved.output;
  ExpectInOrder(moved.output, {"FAIL tests/boat.test.js: the boat",
                               "the frame differs from the golden 'golden/boat.png': 64 of 4096 pixels (1.562 %) "
                               "differ by more than 3 in a channel, where 0 % may; the largest channel "
                               "difference is 255",
                               "actual: " + Actual().string(), "difference: " + Difference().string(),
                               "0 passed, 1 failed"});
  // Kept in memory, since the golden is compared with it after the update further down.
  const render::Image actual = render::ReadPng(Actual());
  EXPECT_EQ(CountPixels(actual, kRed), 64);
  EXPECT_NE(actual.rgba, render::ReadPng(Golden()).rgba);
  EXPECT_EQ(CountPixels(render::ReadPng(Difference()), kMagenta), 64);

  // 0.016 lies just above the share of 0.015625, so the same moved frame now passes against the
  // unchanged golden.
  WriteTest(0.04, ", { maxDifferentShare: 0.016 }");
  const Outcome allowed = Test();
  EXPECT_EQ(allowed.exitCode, 0) << "1.5625 % may differ\n" << allowed.output;

  // Back to no allowance, so that the 64 pixels count as a difference and the update has cause to
  // replace the golden.
  WriteTest(0.04);
  const Outcome update = Test("--update-pictures");
  EXPECT_EQ(update.exitCode, 0) << update.output;
  EXPECT_NE(update.output.find("wrote the golden " + Golden().string() + " (64 of 4096 pixels (1.562 %) differed)"),
            std::string::npos)
      << update.output;
  EXPECT_EQ(render::ReadPng(Golden()).rgba, actual.rgba);
  EXPECT_EQ(Test().exitCode, 0);
}

TEST_F(Pictures, AColourOneLevelOffPassesWithinTheChannelTolerance) {
  WriteGolden();
  // The golden keeps red 255 while the sprite now has 254, so all 64 sprite pixels are off by
  // exactly 1.
  WriteSprite(254);
  // A pixel counts as different only when a channel is off by more than the limit: a difference of
  // 1 passes under the default of 3 and under 1, and fails under 0. The last case still has 64
  // differing pixels, but their share of 0.015625 is within 0.02.
  struct Case {
    std::string tolerance;
    int exitCode;
    std::string report;
  } cases[] = {
      {"", 0, "1 passed, 0 failed"},
      {", { maxChannelDiff: 1 }", 0, "1 passed, 0 failed"},
      {", { maxChannelDiff: 0 }", 1,
       "64 of 4096 pixels (1.562 %) differ by more than 0 in a channel, where 0 % may; the largest channel "
       "difference is 1"},
      {", { maxChannelDiff: 0, maxDifferentShare: 0.02 }", 0, "1 passed, 0 failed"},
  };
  for (const Case& c : cases) {
    WriteTest(0, c.tolerance);
    const Outcome outcome = Test();
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.tolerance << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.report), std::string::npos) << c.tolerance << "\n" << outcome.output;
  }
}

TEST_F(Pictures, WithoutTheGpuThePictureFailsSayingHowToGetIt) {
  const std::string needsGpu =
      "the picture 'golden/boat.png' needs the GPU, and this run draws no pixels (--renderer none): put "
      "'// @renderer gpu' in the comments at the top of the test file, or run keelson test with --renderer gpu";
  WriteTest(0);
  const Outcome none = Test("--renderer none");
  EXPECT_EQ(none.exitCode, 1) << none.output;
  EXPECT_NE(none.output.find(needsGpu), std::string::npos) << none.output;
  WriteTest(0, "", "");
  const Outcome unmarked = Test();
  EXPECT_EQ(unmarked.exitCode, 1) << unmarked.output;
  EXPECT_NE(unmarked.output.find(needsGpu), std::string::npos) << unmarked.output;
  // Neither failed run may leave even the golden folder behind.
  EXPECT_FALSE(fs::exists(Golden().parent_path()));
  WriteTest(0, "", "");
  EXPECT_EQ(Test("--renderer gpu --update-pictures").exitCode, 0) << "the command line's GPU serves every file";
}

TEST_F(Pictures, AMissingOrMisfitGoldenAndBadRequestsFailByName) {
  WriteTest(0);
  // Without --update-pictures a missing golden is a failure and is not created; the frame goes to
  // the actual file instead.
  const Outcome missing = Test();
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  ExpectInOrder(missing.output, {"the golden 'golden/boat.png' does not exist: run keelson test with "
                                 "--update-pictures to write it from the frame",
                                 "actual: " + Actual().string()});
  EXPECT_TRUE(fs::exists(Actual()));

  // Still finds no golden, as the failed run above wrote only the actual picture.
  WriteGolden();
  // Spelt out in full because Test always passes --size 64x64.
  const Outcome smaller = RunProgram("env XDG_DATA_HOME=" + Quoted((temp_ / "data").string()) + " " +
                                     Quoted(KEELSON_HOST) + " test --root " + Quoted(temp_.Path().string()) +
                                     " --content " + Quoted((temp_ / "game").string()) + " --size 32x32 " +
                                     Quoted((temp_ / "tests").string()));
  EXPECT_EQ(smaller.exitCode, 1) << smaller.output;
  EXPECT_NE(smaller.output.find("the golden 'golden/boat.png' is 64x64 and the frame 32x32: run keelson test "
                                "with --size 64x64, or with --update-pictures to write it again"),
            std::string::npos)
      << smaller.output;

  // The frame matches the golden in these cases, so a failure can come only from the tolerance
  // argument. Two of the expected messages end in a newline, which pins the refused value as the
  // last thing on its line.
  struct Case {
    std::string tolerance;
    std::string error;
  } cases[] = {
      {", { maxChanelDiff: 1 }",
       "ExpectPicture: a picture's tolerance has maxChannelDiff and maxDifferentShare, not maxChanelDiff"},
      {", { maxChannelDiff: 1.5 }", "ExpectPicture: maxChannelDiff is a whole number from 0 to 255, not 1.5\n"},
      {", { maxDifferentShare: 2 }", "ExpectPicture: maxDifferentShare is a share from 0 to 1, not 2\n"},
  };
  for (const Case& c : cases) {
    WriteTest(0, c.tolerance);
    const Outcome outcome = Test();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.error), std::string::npos) << c.error << "\n" << outcome.output;
  }

  WriteTest(0, "", "// @renderer soft\n");
  const Outcome pragma = Test();
  EXPECT_EQ(pragma.exitCode, 2) << pragma.output;
  EXPECT_NE(pragma.output.find("asks for '@renderer soft': a test file asks for the GPU with '@renderer gpu'"),
            std::string::npos)
      << pragma.output;
}

}  // namespace
}  // namespace keelson::testing
