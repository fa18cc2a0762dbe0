// The notice dialog on the host's own notice package: answers belong to the show they answer.
#include "shell/boot/ui_notice_win.h"

#include <gtest/gtest.h>

#include "boot_fixture.h"

namespace {

using keelson::testing::BootTest;
namespace ui = keelson::ui;

class NoticeTest : public BootTest {
 protected:
  // Every call creates another panel object, so two calls in one test give two dialogs. The
  // reference is handed out only after a frame has run, because the tests read the view and the
  // button straight away.
  UINoticeWin& Dialog() {
    UINoticeWin& dialog = PanelObject<UINoticeWin>("notice", UINoticeWin::URL);
    Frames(1);  // its start
    return dialog;
  }
  // Sends the event to the button itself, so the dialog's own handler has to set the index (3
  // after a click) and run the action; no test code sets either.
  static void Click(UINoticeWin& dialog) { dialog.OkButton()->DispatchEvent(ui::kClick); }
};

TEST_F(NoticeTest, StartsHiddenWiredAndRegistered) {
  UINoticeWin& dialog = Dialog();
  EXPECT_EQ(UINoticeWin::Inst(), &dialog);
  ASSERT_NE(dialog.MainView(), nullptr);
  EXPECT_FALSE(dialog.MainView()->Visible());
  EXPECT_NE(dialog.OkButton(), nullptr);
  EXPECT_EQ(dialog.LastClickIndex(), -1);
  // A second dialog starting while the first lives leaves the registration alone.
  Dialog();
  EXPECT_EQ(UINoticeWin::Inst(), &dialog);
}

// A row with a message opens a new show, and a row without one clicks in the show already open.
TEST_F(NoticeTest, EachShowWaitsForItsOwnAnswerAndRunsOnlyItsOwnAction) {
  UINoticeWin& dialog = Dialog();
  std::vector<std::string> actions;
  const struct {
    const char* message;
    bool click;
    int index;                         // LastClickIndex afterwards
    bool answered;                     // the show's WaitForResponse is done
    std::vector<std::string> actions;  // every action run so far
  } steps[] = {
      {"first", false, -1, false, {}},
      {nullptr, true, 3, true, {"first"}},
      {"second", false, -1, false, {"first"}},  // the first answer does not answer this show
      {nullptr, true, 3, true, {"first", "second"}},
      {nullptr, true, 3, true, {"first", "second", "second"}},  // a later click: this show's action only
  };
  // Declared outside the loop because a click row checks the task taken by an earlier row.
  keelson::engine::Task<bool> wait;
  for (const auto& step : steps) {
    if (step.message) {
      const std::string name = step.message;
      // The name is captured by value: the action runs in a later pass of the loop, when this
      // string is gone.
      dialog.ShowOneButton(name + " notice", "OK " + name, [&actions, name, &dialog] {
        actions.push_back(name);
        dialog.Hide();
      });
      EXPECT_TRUE(dialog.IsShowing());
      EXPECT_EQ(dialog.Message(), name + " notice");
      EXPECT_EQ(dialog.OkButton()->Title(), "OK " + name);
      wait = dialog.WaitForResponse();
    }
    if (step.click) Click(dialog);
    EXPECT_EQ(dialog.LastClickIndex(), step.index);
    EXPECT_EQ(wait.IsDone(), step.answered);
    if (step.answered) {
      EXPECT_TRUE(wait.Result());
    }
    // The whole list is compared, so an action left over from the first show would appear as an
    // extra "first" in the fourth row. By the fifth row the action has already hidden the dialog,
    // yet the click still runs it again.
    EXPECT_EQ(actions, step.actions);
  }
  EXPECT_FALSE(dialog.IsShowing());
}

TEST_F(NoticeTest, OnlyAnIndexOtherThanMinusOneAnswers) {
  UINoticeWin& dialog = Dialog();
  dialog.ShowOneButton("question", "OK", nullptr);
  dialog.SetLastClickIndex(-1);
  EXPECT_FALSE(dialog.WaitForResponse().IsDone());
  // Zero is an answer like any other; only -1 stands for none.
  dialog.SetLastClickIndex(0);
  EXPECT_TRUE(dialog.WaitForResponse().IsDone());
  EXPECT_EQ(dialog.LastClickIndex(), 0);
  EXPECT_TRUE(dialog.WaitForResponse().IsDone());  // again: at once
}

TEST_F(NoticeTest, AShowReplacedBeforeItsAnswerTellsItsWaiterFalse) {
  UINoticeWin& dialog = Dialog();
  dialog.ShowOneButton("first", "OK", nullptr);
  const auto first = dialog.WaitForResponse();
  dialog.ShowOneButton("second", "OK", nullptr);
  // Must hold before the result is read: a replaced show finishes its task with false, while a
  // click finishes it with true.
  ASSERT_TRUE(first.IsDone());
  EXPECT_FALSE(first.Result());
  EXPECT_FALSE(dialog.WaitForResponse().IsDone());
}

TEST_F(NoticeTest, ADialogWithoutAViewStaysUnwired) {
  UINoticeWin& dialog = PanelObject<UINoticeWin>("bare", "ui://nopkg00xnoitem");
  Frames(1);
  EXPECT_EQ(dialog.MainView(), nullptr);
  // Without a view the show is dropped silently and its message is not kept, whereas Hide below
  // throws.
  dialog.ShowOneButton("message", "OK", nullptr);
  EXPECT_FALSE(dialog.IsShowing());
  EXPECT_EQ(dialog.Message(), "");
  EXPECT_EQ(dialog.LastClickIndex(), -1);
  EXPECT_THROW(dialog.Hide(), std::logic_error);
}

}  // namespace
