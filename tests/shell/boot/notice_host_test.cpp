// keelson run headless with a notice of the game's own: a replayed touch on its button or the script
// answers it, never the terminal, so a closed standard input ends nothing.
#include <gtest/gtest.h>

#include "fixtures/test_files.h"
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

}  // namespace
}  // namespace keelson::testing
