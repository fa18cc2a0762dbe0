// Input text: focus by touch, typing and keys from the stage's queue and from the engine's input.
#include "platform/ui/input_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/input_event_system.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/factory.h"
#include "platform/ui/package.h"
#include "platform/ui/ui_stage.h"
#include "ui_test_support.h"

namespace keelson::ui {
namespace {

using testing::Bytes;

// Drives one input field through a stage on a real engine, from queued events to the text it holds
// and draws. The helpers Tap, Type and Press each make the stage take the engine's input, queue
// events and run one frame, since nothing is handled before the engine steps. Typing reaches the
// field that has the focus, so tests tap it first. Listeners collect the changed and submitted
// texts, which lets a test check how often an event fired as well as the final text.
class UiInputText : public ::testing::Test {
 protected:
  UiInputText() {
    engine::InstallInput(engine_);
    stage_ = &UiStage::AddTo(engine_);
    // Both sizes are the same, so one unit of the UI is one pixel and the tests can use the same
    // numbers for both.
    root().SetContentScale(100, 100, 100, 100);
    input_->SetPosition(10, 10);
    // The field covers x 10 to 90 and y 10 to 30: a tap at (20, 20) hits it and one at (95, 95)
    // does not.
    input_->SetSize(80, 20);
    input_->On(kChanged, [this](const std::shared_ptr<EventContext>& e) { changes_.push_back(e->Text()); });
    input_->On(kSubmit, [this](const std::shared_ptr<EventContext>& e) { submitted_.push_back(e->Text()); });
    root().AddChild(input_);
  }

  Root& root() { return stage_->GetRoot(); }
  void Tap(float x, float y) {
    // Called again with every helper, so taking the input a second time must not deliver events
    // twice.
    stage_->TakeEngineInput(100);
    testing::QueueTouchAt(TouchPhase::Began, 1, {x, y}, 100);
    testing::QueueTouchAt(TouchPhase::Ended, 1, {x, y}, 100);
    engine_.Step(1.0 / 60);
  }
  void Type(const std::string& text) {
    stage_->TakeEngineInput(100);
    engine::Input::Queue(engine::TextEvent{text});
    engine_.Step(1.0 / 60);
  }
  void Press(const std::string& key) {
    stage_->TakeEngineInput(100);
    engine::Input::Queue(engine::KeyEvent{key, true});
    engine::Input::Queue(engine::KeyEvent{key, false});
    engine_.Step(1.0 / 60);
  }
  // What the field draws, colour runs joined.
  std::string Shown() const {
    std::string shown;
    for (const auto& run : input_->Runs()) shown += run.text;
    return shown;
  }

  // Declared first and so destroyed last, after the field and the lists its listeners write to.
  engine::Engine engine_;
  UiStage* stage_;
  // The fixture shares the field with the tree, so a test can still look at it once it has been
  // removed.
  std::shared_ptr<InputText> input_ = std::make_shared<InputText>();
  std::vector<std::string> changes_, submitted_;
};

TEST_F(UiInputText, TouchFocusesTypingEditsAndATouchElsewhereEndsIt) {
  input_->SetPrompt("name");
  EXPECT_EQ(Shown(), "name");
  Type("ignored");  // nothing has the focus yet
  EXPECT_EQ(input_->Text(), "");
  Tap(20, 20);
  EXPECT_TRUE(input_->Focused());
  EXPECT_EQ(root().Focus(), input_.get());
  EXPECT_EQ(Shown(), "|");  // the caret, no prompt while typing
  Type("Ab");
  Type("ç日");
  EXPECT_EQ(input_->Text(), "Abç日");
  Press("Backspace");  // a whole three-byte character
  EXPECT_EQ(input_->Text(), "Abç");
  // This time the character has two bytes, so the step back cannot be a fixed size.
  Press("Backspace");
  EXPECT_EQ(input_->Text(), "Ab");
  Press("Return");
  EXPECT_EQ(submitted_, (std::vector<std::string>{"Ab"}));
  // One entry for each piece of text or key that changed something, not one per character; Return
  // adds none.
  EXPECT_EQ(changes_, (std::vector<std::string>{"Ab", "Abç日", "Abç", "Ab"}));
  Tap(95, 95);  // outside
  EXPECT_FALSE(input_->Focused());
  EXPECT_EQ(root().Focus(), nullptr);
  // The caret goes with the focus, and the prompt stays away because the field has text.
  EXPECT_EQ(Shown(), "Ab");
  Type("x");
  EXPECT_EQ(input_->Text(), "Ab");
}

// The input event system gates the touches, not the typing: with it disabled a tap reaches nothing.
TEST_F(UiInputText, ADisabledInputEventSystemKeepsTouchesFromTheUi) {
  // The other tests have no such object and their taps arrive, so it is a disabled system that
  // stops touches, not the lack of one.
  auto& events = engine::SceneObject::Create("EventSystem");
  auto& system = events.AddComponent<engine::InputEventSystem>();
  events.AddComponent<engine::StandardInputModule>();
  system.SetEnabled(false);
  Tap(20, 20);
  EXPECT_EQ(root().Focus(), nullptr);
  system.SetEnabled(true);
  Tap(20, 20);
  EXPECT_EQ(root().Focus(), input_.get());
  system.SetEnabled(false);
  Type("hi");
  EXPECT_EQ(input_->Text(), "hi");
  // Made by a static call and not through engine_, so the test removes it itself.
  events.DestroyImmediate();
}

TEST_F(UiInputText, TypedTextIsNeverReadAsTagsAndIsCutAtTheMaximumLength) {
  input_->SetMaxLength(4);
  Tap(20, 20);
  Type("[color=#ff0000]");
  EXPECT_EQ(input_->Text(), "[col");
  // A tag that was understood would have split off a coloured run or vanished from the text.
  ASSERT_EQ(input_->Runs().size(), 1u);
  EXPECT_EQ(input_->Runs()[0].text, "[col|");
  Type("more");
  EXPECT_EQ(input_->Text(), "[col");
  EXPECT_EQ(changes_.size(), 1u);  // a keystroke that changes nothing is no change
  // A lower limit also cuts the text that is already there.
  input_->SetMaxLength(2);
  EXPECT_EQ(input_->Text(), "[c");
  // Zero means no limit: the three characters set next must survive until the limit of 2 cuts
  // them.
  input_->SetMaxLength(0);
  input_->SetText("日本語");
  input_->SetMaxLength(2);
  // The limit counts characters: these two are six bytes.
  EXPECT_EQ(input_->Text(), "日本");
}

TEST_F(UiInputText, TheCaretMovesByWholeCharactersAndTypingGoesInWhereItIs) {
  input_->SetText("a日c");
  Tap(20, 20);
  struct Step {
    const char* key;  // or typed text, after '+'
    const char* shown;
  };
  // Each step goes on from the text and caret the last one left. The first Left shows that the
  // caret starts at the end, and keys with nothing to move over or delete leave things as they
  // are.
  const Step steps[] = {
      {"Left", "a日|c"},  {"Left", "a|日c"},   {"+xy", "axy|日c"},     {"Delete", "axy|c"},
      {"Home", "|axyc"},  {"Left", "|axyc"},   {"Backspace", "|axyc"}, {"End", "axyc|"},
      {"Right", "axyc|"}, {"Delete", "axyc|"}, {"Left", "axy|c"},      {"Backspace", "ax|c"},
  };
  for (const auto& step : steps) {
    if (step.key[0] == '+')
      Type(step.key + 1);
    else
      Press(step.key);
    EXPECT_EQ(Shown(), step.shown) << step.key;
  }
  // Setting the text from code is not reported, or "a日c" would come first; neither are Backspace
  // at the start and Delete at the end.
  EXPECT_EQ(changes_, (std::vector<std::string>{"axy日c", "axyc", "axc"}));  // moves change nothing
  input_->SetMaxLength(4);
  // The text is "axc" with a limit of 4, so "1" goes in at the caret and "23" is dropped, while
  // the "c" behind it stays.
  Type("123");  // room for one more
  EXPECT_EQ(Shown(), "ax1|c");
  input_->SetPassword(true);
  Press("Left");
  // The caret stood after three characters and moved back one; it keeps its place among the masks.
  EXPECT_EQ(Shown(), "**|**");
  input_->SetText("reset");
  EXPECT_EQ(input_->Caret(), 4u);  // cut at the maximum length, the caret at its end
}

TEST_F(UiInputText, PasswordShowsOneMaskPerCharacterAndEscapeGivesUpTheFocus) {
  input_->SetPassword(true);
  input_->SetText("pä\xff");  // a stray byte is a character too
  // Four bytes but three characters: "p", the two-byte "ä" and the stray byte. There is no caret,
  // as the field has no focus yet.
  EXPECT_EQ(Shown(), "***");
  EXPECT_EQ(Utf8Length("pä\xff"), 3u);
  Tap(20, 20);
  Press("Escape");
  EXPECT_FALSE(input_->Focused());
}

TEST_F(UiInputText, FocusIsRefusedToOtherObjectsAndDroppedWhenTheFieldLeavesTheTree) {
  // A plain text field cannot take the focus, and the caller learns it from the result.
  EXPECT_FALSE(root().SetFocus(std::make_shared<TextField>()));
  input_->SetTouchable(false);
  Tap(20, 20);
  EXPECT_EQ(root().Focus(), nullptr);
  input_->SetTouchable(true);
  Tap(20, 20);
  // The field has the focus at this point, so leaving the tree has to take it away, or the text
  // typed next would still arrive.
  input_->RemoveFromParent();
  Type("lost");
  EXPECT_EQ(input_->Text(), "");
  EXPECT_EQ(root().Focus(), nullptr);
  EXPECT_FALSE(input_->Focused());
}

// The engine's touches come in screen pixels from the bottom left.
TEST_F(UiInputText, EngineInputReachesTheUiOnceTaken) {
  engine::Input::Queue(engine::TouchEvent{0, engine::TouchPhase::Began, {20, 80}});
  engine_.Step(1.0 / 60);
  EXPECT_EQ(root().Focus(), nullptr);
  // Ends the first touch before the stage takes the input, so that the next Began with the same id
  // is a new touch.
  engine::Input::Queue(engine::TouchEvent{0, engine::TouchPhase::Ended, {20, 80}});
  engine_.Step(1.0 / 60);
  // 100 is the height used to turn the y axis over: 80 from the bottom becomes 100 - 80 = 20 from
  // the top, inside the field.
  stage_->TakeEngineInput(100);
  engine::Input::Queue(engine::TouchEvent{0, engine::TouchPhase::Began, {20, 80}});  // root y 20
  engine::Input::Queue(engine::TouchEvent{0, engine::TouchPhase::Ended, {20, 80}});
  engine::Input::Queue(engine::TextEvent{"hi"});
  engine::Input::Queue(engine::KeyEvent{"Backspace", true});
  engine::Input::Queue(engine::KeyEvent{"Backspace", false});  // a release does nothing
  // One frame handles the whole queue in order: the tap gives the focus, "hi" goes in and one
  // Backspace takes the "i".
  engine_.Step(1.0 / 60);
  EXPECT_EQ(input_->Text(), "h");
}

TEST_F(UiInputText, PackagesDescribeInputFields) {
  // The registry is shared by the whole process. Clearing it first matters because a failed ASSERT
  // below would skip the clearing at the end.
  PackageRegistry::Main().RemoveAll();
  auto package = PackageRegistry::Main().AddPackage(
      Bytes(R"({"id": "input001", "name": "Input", "items": [{"id": "form01", "type": "component",
        "name": "Form", "width": 100, "height": 40, "children": [{"name": "user", "type": "input",
        "width": 80, "height": 20, "prompt": "user", "maxLength": 3, "password": true, "text": "abcdef"}]}]})"),
      "", nullptr);
  auto form = CreateObject(*package->Item("form01"));
  // A form that is no Component throws here, while a child of another type gives null, which the
  // next line catches.
  auto* user = dynamic_cast<InputText*>(dynamic_cast<Component&>(*form).GetChild("user"));
  ASSERT_NE(user, nullptr);
  // The maximum length holds for the described text too: "abcdef" is cut to three characters.
  EXPECT_EQ(user->Text(), "abc");
  EXPECT_TRUE(user->Password());
  EXPECT_EQ(user->Prompt(), "user");
  PackageRegistry::Main().RemoveAll();
}

}  // namespace
}  // namespace keelson::ui
