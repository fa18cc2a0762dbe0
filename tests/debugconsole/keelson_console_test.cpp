// keelson-console against a real host: commands piped in, plain text out; and its rich-text colours.
#include <gtest/gtest.h>

#include "rich_text.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::console {
namespace {

using keelson::testing::Quoted;

// Every recognised tag, opening or closing, writes a reset followed by the styles of all tags
// still open, outermost first. After `<i>` inside the blue that is reset, blue, italic (`[3m`);
// after `</i>` it is reset and blue again. A tag that cannot be read, such as `<color=#XYZ>`,
// stays in the text, and a colour still open at the end gets one last reset.
TEST(KeelsonConsoleRichText, ColourTagsBecomeAnsiColoursOrNothing) {
  const struct {
    const char* rich;
    const char* coloured;
    const char* plain;
  } cases[] = {
      {"<color=#FFEB04>* w</color>\n", "\x1b[0m\x1b[38;2;255;235;4m* w\x1b[0m\n", "* w\n"},
      {"<color=#63C5FF>*** e\n<i><color=#808080>f\n</color></i></color>",
       "\x1b[0m\x1b[38;2;99;197;255m*** "
       "e\n\x1b[0m\x1b[38;2;99;197;255m\x1b[3m\x1b[0m\x1b[38;2;99;197;255m\x1b[3m"
       "\x1b[38;2;128;128;128mf\n\x1b[0m\x1b[38;2;99;197;255m\x1b[3m\x1b[0m\x1b[38;2;99;197;255m\x1b[0m",
       "*** e\nf\n"},
      {"a < b <b> <color=#XYZ>", "a < b <b> <color=#XYZ>", "a < b <b> <color=#XYZ>"},
      {"</color>unbalanced<color=#000000>", "\x1b[0munbalanced\x1b[0m\x1b[38;2;0;0;0m\x1b[0m", "unbalanced"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RichTextToTerminal(c.rich, true), c.coloured) << c.rich;
    EXPECT_EQ(RichTextToTerminal(c.rich, false), c.plain) << c.rich;
  }
}

TEST(KeelsonConsole, PipedCommandsAgainstARealHost) {
  keelson::testing::TempDir dir;
  // Picked before either program starts, because both are given the same port on their command
  // lines.
  const std::string port = std::to_string(keelson::testing::FreeLoopbackPort());
  // The console's exit code is saved in `code` before the host is killed and waited for, so the
  // result is that of the console and not of the killed host. The host writes to host.log, which
  // keeps its output out of the text checked below.
  const std::string command =
      "(cd " + Quoted(dir.Path().string()) + " && XDG_DATA_HOME=" + Quoted(dir.Path().string()) + " " +
      Quoted(KEELSON_HOST) + " run --content " + Quoted(KEELSON_DEMO_CONTENT) +
      " --frames 100000 --remote-console " + port +
      " >host.log 2>&1 & host=$!; printf '2u\\nnope  1\\nrlmore 1\\n' | " + Quoted(KEELSON_CONSOLE) +
      " --port " + port + "; code=$?; kill $host; wait $host; exit $code)";
  const auto outcome = keelson::testing::RunProgram(command);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  // `nope  1` keeps its two spaces in the echo, so the line reaches the host as it was typed.
  keelson::testing::ExpectInOrder(outcome.output, {"keelson-console: attached", "----", ">>> 2u",
                                                   "= 清理所有设置输出到Engine控制台的消息类型",
                                                   ">>> nope  1", ">>> rlmore 1", "= rl from "});
  EXPECT_EQ(outcome.output.find('\x1b'), std::string::npos) << "plain text when not a terminal";
}

TEST(KeelsonConsole, AttachesAgainWhenTheHostRestarts) {
  keelson::testing::TempDir dir;
  const std::string port = std::to_string(keelson::testing::FreeLoopbackPort());
  // Both hosts start from this one string, so the second listens on the same port, where the
  // waiting console can find it again.
  const std::string host = "XDG_DATA_HOME=" + Quoted(dir.Path().string()) + " " + Quoted(KEELSON_HOST) +
                           " run --content " + Quoted(KEELSON_DEMO_CONTENT) + " --remote-console " + port;
  // The first host stops after 90 frames; the line is typed once it has gone, so it reaches the second.
  const std::string command =
      "(cd " + Quoted(dir.Path().string()) + " || exit 2; " + host +
      " --frames 90 >h1.log 2>&1 & h1=$!; (while [ ! -e h1.done ]; do sleep 0.1; done; "
      "printf 'nope\\n') | " +
      Quoted(KEELSON_CONSOLE) + " --port " + port + " & c=$!; wait $h1; touch h1.done; " + host +
      " --frames 100000 >h2.log 2>&1 & h2=$!; wait $c; code=$?; kill $h2; wait $h2; " + "exit $code)";
  // The loop in front of the pipe keeps the console's input open until h1.done exists, so it does
  // not see the end of its input while the first host runs.
  const auto outcome = keelson::testing::RunProgram(command);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  // `>>> nope` has to come after the second `attached`, which shows that the second host answered
  // it.
  keelson::testing::ExpectInOrder(outcome.output, {"keelson-console: attached", "the host went away",
                                                   "keelson-console: attached", ">>> nope"});
}

}  // namespace
}  // namespace keelson::console
