/*
 * Connects the launch page's download question to the terminal through a shared State. A question
 * is either confirmed by a posted click or remembered in waiting_ and answer_ while StdinLines
 * reads; lines come back on the main thread, where OnLine clicks, quits or asks again. Before a
 * line or the end of input is acted on, OpenQuestion checks that the question still waits. A
 * per-frame update feeds the progress bar when asking is enabled.
 */
#include "terminal_front_end.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "core/global_scene_behavior.h"
#include "download_progress.h"
#include "platform/engine/application.h"
#include "platform/engine/main_thread.h"
#include "platform/ui/events.h"
#include "shell/boot/launch_page.h"
#include "shell/boot/ui_notice_win.h"
#include "stdin_lines.h"

namespace keelson::host {

using engine::Application;
using engine::Handle;

// Callbacks hold this object weakly, because lines already posted by the reader can run after the
// front end is gone; they then do nothing.
class TerminalFrontEnd::State : public std::enable_shared_from_this<State> {
 public:
  explicit State(Options options) : options_(options), progress_(stderr, ::isatty(STDERR_FILENO) == 1) {}

  // Separate from the constructor because weak_from_this yields an empty pointer until a
  // shared_ptr owns the object.
  void Subscribe() {
    const std::weak_ptr<State> self = weak_from_this();
    asked_ = LaunchPage::DownloadAsked().Subscribe([self](UINoticeWin& notice) {
      if (auto state = self.lock()) state->OnAsked(notice);
    });
    if (options_.ask)
      update_ = Keelson::GlobalSceneBehavior::Inst()->AddUpdate(Keelson::MakeOnUpdate([self] {
        if (auto state = self.lock()) state->ShowDownload();
      }));
    // Only created here; reading starts with the first question, so input is left alone in a run
    // that never asks.
    lines_ = std::make_unique<StdinLines>([self](std::optional<std::string> line) {
      if (auto state = self.lock()) state->OnLine(std::move(line));
    });
  }

  void Unsubscribe() {
    LaunchPage::DownloadAsked().Unsubscribe(asked_);
    // update_ is empty when asking was off, and then the scene behavior is not looked up at all.
    if (auto* inst = update_ ? Keelson::GlobalSceneBehavior::Inst() : nullptr) inst->RemoveUpdate(update_);
    lines_.reset();
  }

 private:
  void OnAsked(UINoticeWin& notice) {
    if (!options_.yes && !options_.ask) return;  // a window: the player clicks
    // A line of its own: the log goes on while the question waits.
    std::fprintf(stderr, "%s [Y/n]", notice.Message().c_str());
    if (options_.yes) {
      std::fputs(" y (--yes)\n", stderr);
      std::fflush(stderr);
      // After the show has returned: its caller waits for the answer from then on.
      const auto dialog = engine::HandleOf(notice);
      engine::MainThread::Post([dialog] {
        // The handle is resolved only now, since the notice may have gone between the post and
        // this call.
        if (UINoticeWin* d = dialog.Get()) Click(*d);
      });
      return;
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
    waiting_ = engine::HandleOf(notice);
    answer_ = notice.WaitForResponse();
    // After the end of input the reader has finished and Start would not launch another, so a
    // later question has to be settled here.
    if (inputClosed_) return InputClosed();
    lines_->Start();
  }

  // The question still waits: neither the terminal, a touch on the dialog's button nor a script has
  // answered it, and no other notice took its place.
  UINoticeWin* OpenQuestion() {
    UINoticeWin* notice = waiting_.Get();
    if (notice && answer_.Valid() && !answer_.IsDone()) return notice;
    waiting_ = {};
    return nullptr;
  }

  void OnLine(std::optional<std::string> line) {
    if (!line) {
      inputClosed_ = true;
      if (OpenQuestion()) InputClosed();
      return;
    }
    UINoticeWin* notice = OpenQuestion();
    if (!notice) return;  // nothing asked: the line is not an answer
    std::string answer = *line;
    // Whitespace is removed everywhere, not just at the ends, so " Y es " counts as yes and a line
    // of blanks as empty.
    std::erase_if(answer, [](unsigned char c) { return std::isspace(c); });
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (answer.empty() || answer == "y" || answer == "yes") {
      // Cleared before the click, so that a new question opened by the click's handlers is not
      // wiped out afterwards.
      waiting_ = {};
      Click(*notice);
    } else if (answer == "n" || answer == "no") {
      waiting_ = {};
      std::fputs("keelson: declined; quitting\n", stderr);
      Application::Quit(0);
    } else {
      std::fputs("Please answer y or n. [Y/n]\n", stderr);
      std::fflush(stderr);
    }
  }

  void InputClosed() {
    waiting_ = {};
    std::fputs(
        "keelson: standard input is closed and a question waits for an answer; run with --yes "
        "to confirm it\n",
        stderr);
    Application::Quit(3);
  }

  static void Click(UINoticeWin& notice) {
    if (auto* ok = notice.OkButton()) ok->DispatchEvent(ui::kClick);
  }

  void ShowDownload() {
    const LaunchPage* page = LaunchPage::Existing();
    // Without a launch page a default Download is passed on, so the progress display is still
    // updated each frame.
    const LaunchPage::Download download = page ? page->CurrentDownload() : LaunchPage::Download{};
    progress_.Update(download.running, download.totalBytes, download.fraction);
  }

  Options options_;
  DownloadProgress progress_;
  engine::CallbackList<UINoticeWin&>::Token asked_ = 0;
  Keelson::OnUpdate update_;
  std::unique_ptr<StdinLines> lines_;
  Handle<UINoticeWin> waiting_;
  engine::Task<bool> answer_;
  bool inputClosed_ = false;
};

TerminalFrontEnd::TerminalFrontEnd(Options options) : state_(std::make_shared<State>(options)) {
  state_->Subscribe();
}

TerminalFrontEnd::~TerminalFrontEnd() { state_->Unsubscribe(); }

}  // namespace keelson::host
