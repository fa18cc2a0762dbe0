// keelson run headless with a notice of the game's own: a replayed touch on its button or the script
// answers it, never the terminal, so a closed standard input ends nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/test_files.h"
#include "platform/render/png_file.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

struct NoticeCase {
  const char* name;
  const char* input;     // the replay; empty for none
  const char* byScript;  // what the script does at its fifth frame
  const char* answered;
};

TEST(NoticeHost, AGameNoticeIsAnsweredByATouchOrTheScriptAndNeverAskedOnTheTerminal) {
  // The dialog's button is at 220..420 × 730..794 of the 640 × 1386 design, drawn at scale 1: its
  // middle is 624 pixels from the bottom.
  const NoticeCase cases[] = {
      {"a replayed touch", "3 touch began 0 320 624\n4 touch ended 0 320 624\n", "",
       "notice answered true 3"},
      {"the script", "", "notice.LastClickIndex = 0;", "notice answered true 0"},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteTestFile(dir / "game/bundle.js", std::string(R"(
      const notice = native.Keelson.UINoticeWin.Inst;
      notice.ShowOneButton('A notice of the game', 'OK', () => notice.Hide());
      (async () => {
        const ok = await notice.WaitForResponse();
        console.log('notice answered ' + ok + ' ' + notice.LastClickIndex);
      })();
      let frames = 0;
      native.JsManager.Instance.JsOnUpdate = () => {
        if (++frames === 5) {)") + c.byScript +
                                              R"(}
      };
    )");
    WriteTestFile(dir / "input.txt", c.input);
    const Outcome run = RunProgram(
        "env XDG_DATA_HOME=" + Quoted((dir / "data").string()) + " " + Quoted(KEELSON_HOST) +
        " run --content " + Quoted((dir / "game").string()) + " --fps 0 --size 640x1386 --frames 20" +
        (*c.input ? " --input " + Quoted((dir / "input.txt").string()) : std::string()) + " < /dev/null");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.answered), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[Y/n]"), std::string::npos) << run.output;
  }
}

TEST(NoticeHost, TheButtonTitleIsCentredOnTheButton) {
  TempDir dir;
  WriteTestFile(dir / "game/bundle.js", R"(
    const notice = native.Keelson.UINoticeWin.Inst;
    notice.ShowOneButton('A notice of the game', 'OK', () => notice.Hide());
  )");
  const Outcome run = RunProgram("env XDG_DATA_HOME=" + Quoted((dir / "data").string()) + " " +
                                 Quoted(KEELSON_HOST) + " run --content " + Quoted((dir / "game").string()) +
                                 " --fps 0 --size 640x1386 --frames 4 --screenshot 4:" +
                                 Quoted((dir / "notice.png").string()) + " < /dev/null");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The title's white ink on the blue button (220..420 × 730..794 of the design, drawn at scale 1).
  const render::Image shot = render::ReadPng(dir / "notice.png");
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  for (int y = 730; y < 794; ++y)
    for (int x = 220; x < 420; ++x) {
      const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
      if (p[0] < 180 || p[1] < 180) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
      bottom = std::max(bottom, y);
    }
  ASSERT_GE(right, left) << "no title on the button";
  EXPECT_NEAR((left + right) / 2.0, 320, 3) << left << ".." << right;
  EXPECT_NEAR((top + bottom) / 2.0, 762, 4) << top << ".." << bottom;
}

}  // namespace
}  // namespace keelson::testing
