#pragma once
// The launch's terminal side. Headless, the launch page's download question prints its message and
// "[Y/n]" on a line of its own and the answer is read from standard input on a thread of its own, so
// frames never wait for it: "y", "yes" or an empty line click the notice's button, "n" or "no" quit
// (exit 0), anything else asks again. A closed standard input with the question open (or opening
// later) is an error: a message and exit 3, never a hang; a question answered otherwise (a touch on
// its button, a script) is closed. With --yes the question is confirmed at once, in a window too.
// Notices of the game's own are never asked here: touches or the script answer them. The content
// download shows as a progress bar with bytes and rate on a terminal, and as a plain line every 10 %
// otherwise. Prompts and progress go to standard error, beside the log. Main thread only, but for
// the reader.
#include <memory>

namespace keelson::host {

class TerminalFrontEnd {
 public:
  struct Options {
    bool yes = false;  // confirm the download question without asking
    bool ask = true;   // headless: ask on the terminal and show the download there
  };
  explicit TerminalFrontEnd(Options options);
  ~TerminalFrontEnd();
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  class State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace keelson::host
