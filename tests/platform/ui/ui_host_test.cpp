// keelson run headless with the UI: replayed touches, text and keys reach an input field, and the
// field is drawn over the camera in the screenshot.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/render/png_file.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

TEST(UiHost, ReplayedTapTextAndKeysEditAnInputFieldThatIsDrawn) {
  TempDir dir;
  // Screen pixels from the bottom left: y 80 is 16 from the top, inside the field.
  std::ofstream(dir / "typing.txt") << "2 touch began 0 10 80\n"
                                       "2 touch ended 0 10 80\n"
                                       "3 text h\xc3\xa9llo\n"
                                       "4 key down Backspace\n"
                                       "4 key up Backspace\n"
                                       "5 key down Return\n";
  const Outcome run =
      RunProgram(std::string(KEELSON_HOST) + " run --content " + Quoted(KEELSON_UI_HOST_CONTENT) +
                 " --fps 0 --size 64x96 --frames 7 --input " + Quoted((dir / "typing.txt").string()) +
                 " --screenshot 6:" + Quoted((dir / "shot.png").string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ExpectInOrder(run.output, {"changed h\xc3\xa9llo", "changed h\xc3\xa9ll", "submitted h\xc3\xa9ll"});
  const render::Image shot = render::ReadPng(dir / "shot.png");
  ASSERT_EQ(shot.width, 64);
  int inField = 0, below = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool lit = shot.rgba[(size_t(y) * 64 + x) * 4] > 128;
      (y < 30 ? inField : below) += lit;
    }
  EXPECT_GT(inField, 20) << "the field's text is not drawn";
  EXPECT_EQ(below, 0);
}

}  // namespace
}  // namespace keelson::testing
