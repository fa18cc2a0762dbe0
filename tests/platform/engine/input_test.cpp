// Input reaches the frame at its start, in order, from the queue and from a recorded script; the
// script's bad lines are named.
#include "platform/engine/input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "platform/engine/key_names.h"
#include "support/doc_example.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

// Steps the engine and turns each delivered event into a line of text, so that a test can compare
// a whole run, order included, with one list.
class InputTest : public keelson::testing::EngineTest {
 protected:
  // A frame, and what it delivered.
  void Frame() {
    // Counted before the step, so the first frame is 1, which matches the numbering of the
    // recorded scripts. This is the fixture's own count, and a test may restart it.
    ++frame_;
    Frames(1);
    for (const InputEvent& e : Input::FrameEvents()) {
      // An event is a touch, a key or a text, and the last branch takes whatever is neither of the
      // first two. Positions are cut to whole numbers, so 110.5 is written as 110.
      if (const auto* t = std::get_if<TouchEvent>(&e))
        seen_.push_back(std::to_string(frame_) + " touch " + std::to_string(t->id) + " " +
                        std::string(TouchPhaseName(t->phase)) + " " + std::to_string(int(t->position.x)) +
                        "," + std::to_string(int(t->position.y)));
      else if (const auto* k = std::get_if<KeyEvent>(&e))
        seen_.push_back(std::to_string(frame_) + " key " + k->key + (k->down ? " down" : " up"));
      else
        seen_.push_back(std::to_string(frame_) + " text " + std::get<TextEvent>(e).text);
    }
  }

  int frame_ = 0;
  std::vector<std::string> seen_;
};

TEST_F(InputTest, QueuedEventsArriveAtTheStartOfTheNextFrameInOrder) {
  InstallInput(*engine_);
  // Events may be queued from another thread. Joining before the key is queued fixes the order;
  // without it the key could come before the touch and the expected list would not hold.
  std::thread other([] { Input::Queue(TouchEvent{0, TouchPhase::Began, {10, 20}}); });
  other.join();
  Input::Queue(KeyEvent{"Space", true});
  Frame();
  // GetKeyDown holds only for the frame in which the press arrives, while GetKey holds until the
  // release. The next frame delivers the release, so both turn false and GetKeyUp turns true.
  EXPECT_TRUE(Input::GetKeyDown("Space"));
  EXPECT_TRUE(Input::GetKey("Space"));
  ASSERT_EQ(Input::ActiveTouches().size(), 1u);
  Input::Queue(TouchEvent{0, TouchPhase::Moved, {15, 20}});
  Input::Queue(TouchEvent{1, TouchPhase::Began, {50, 60}});
  Input::Queue(KeyEvent{"Space", false});
  Input::Queue(TextEvent{"帆"});
  Frame();
  EXPECT_FALSE(Input::GetKeyDown("Space"));
  EXPECT_TRUE(Input::GetKeyUp("Space"));
  EXPECT_FALSE(Input::GetKey("Space"));
  EXPECT_EQ(Input::FrameText(), "帆");
  ASSERT_EQ(Input::ActiveTouches().size(), 2u);
  EXPECT_EQ(Input::ActiveTouches()[0].position, (Vector2{15, 20}));
  Input::Queue(TouchEvent{0, TouchPhase::Ended, {15, 20}});
  Input::Queue(TouchEvent{1, TouchPhase::Canceled, {50, 60}});
  Frame();
  EXPECT_TRUE(Input::ActiveTouches().empty());
  // Touches that end or are canceled leave the active list at once but are still listed for the
  // frame in which they end, so a reader can see the last phase. One frame later that list is
  // empty too.
  EXPECT_EQ(Input::FrameTouches().size(), 2u);
  Frame();
  EXPECT_TRUE(Input::FrameTouches().empty());
  EXPECT_EQ(seen_,
            (std::vector<std::string>{"1 touch 0 Began 10,20", "1 key Space down", "2 touch 0 Moved 15,20",
                                      "2 touch 1 Began 50,60", "2 key Space up", "2 text 帆",
                                      "3 touch 0 Ended 15,20", "3 touch 1 Canceled 50,60"}));
}

TEST_F(InputTest, RecordedScriptIsReplayedAtItsFrames) {
  // The script mixes in a comment line, a blank line and a line ending in a carriage return. The
  // first two give no event, and the carriage return must not become part of the key name. The
  // typed text keeps its inner space.
  const auto recorded = ParseInputScript(
      "# a press, a drag and a release\n"
      "2 touch began 0 100 200\n"
      "3 touch moved 0 110.5 200\n"
      "\n"
      "3 key down Return\r\n"
      "5 touch ended 0 120 210\n"
      "5 text Sail 帆船\n",
      "drag.txt");
  InstallInput(*engine_);
  Frame();  // frames before the replay do not count
  ReplayInput(recorded);
  // Restarts the fixture's count so that its numbers agree with the script, in which the first
  // frame after ReplayInput is frame 1.
  frame_ = 0;
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(seen_,
            (std::vector<std::string>{"2 touch 0 Began 100,200", "3 touch 0 Moved 110,200",
                                      "3 key Return down", "5 touch 0 Ended 120,210", "5 text Sail 帆船"}));
}

// What Input.touchCount and GetTouch list, frame by frame.
std::string Listed() {
  // Gives one "id:phase" entry per touch event, parted by spaces, with "(ui)" after a marked one.
  // A frame without touches gives an empty string.
  std::string listed;
  for (const TouchEvent& t : Input::FrameTouches()) {
    if (!listed.empty()) listed += ' ';
    listed += std::to_string(t.id);
    listed += ':';
    listed += TouchPhaseName(t.phase);
    if (t.overUI) listed += "(ui)";
  }
  return listed;
}

TEST_F(InputTest, AHeldTouchIsListedEveryFrameUntilItEndsAndKeepsItsMark) {
  InstallInput(*engine_);
  // Frames 3 and 5 have no line for touch 0, which leaves the engine to list it as Stationary.
  // Touch 1 begins and moves within frame 4, so that frame lists it twice.
  ReplayInput(ParseInputScript("2 touch began 0 10 10\n"
                               "4 touch moved 0 12 10\n"
                               "4 touch began 1 50 50\n"
                               "4 touch moved 1 55 50\n"
                               "6 touch ended 0 12 10\n"
                               "7 touch canceled 1 55 50\n",
                               "held.txt"));
  std::vector<std::string> frames;
  for (int frame = 1; frame <= 8; ++frame) {
    Frame();
    // The mark is set after the events of frame 4 have arrived and before they are listed. One
    // call marks both entries of touch 1, and the mark lasts until its cancel in frame 7.
    if (frame == 4) Input::MarkOverUI(1);  // as the UI does when the touch begins on it
    frames.push_back(Listed());
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"", "0:Began", "0:Stationary", "0:Moved 1:Began(ui) 1:Moved(ui)",
                                              "0:Stationary 1:Stationary(ui)", "0:Ended 1:Stationary(ui)",
                                              "1:Canceled(ui)", ""}));
  EXPECT_FALSE(Input::IsOverUI(1));  // ended: no longer in the frame
}

TEST(InputScript, BadLinesAreNamedWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"x touch began 0 1 2", "in.txt line 1: a frame number of 1 or more comes first, not 'x'"},
      {"\n0 key down A", "in.txt line 2: a frame number of 1 or more comes first, not '0'"},
      {"3", "in.txt line 1: an event (touch, key or text) follows the frame"},
      {"3 tuch began 0 1 2", "in.txt line 1: unknown event 'tuch' (touch, key or text)"},
      {"3 touch begun 0 1 2", "in.txt line 1: a touch phase is began, moved, ended or canceled, not 'begun'"},
      {"3 touch began -1 1 2", "in.txt line 1: a touch id is a whole number of 0 or more, not '-1'"},
      {"3 touch began 0 1 y", "in.txt line 1: a touch position is two numbers, not '1 y'"},
      {"3 touch began 0 1", "in.txt line 1: touch takes a phase, an id and x y"},
      {"3 key press A", "in.txt line 1: key takes down or up and a key name"},
      {"\n\n3 key down Enter", "in.txt line 3: unknown key name 'Enter'; the key names are A, B, C, D, E, F, G, "
                             "H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "
                             "Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown, "
                             "Left, Right, Up, Down, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, "
                             "CapsLock, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, `, -, =, [, ], \\, ;, ', "
                             ",, ., /"},
      {"3 key up a", "in.txt line 1: unknown key name 'a'; the key names are A, B, C, D, E, F, G, H, I, J, K, L, "
                     "M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, Space, Return, "
                     "Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown, Left, Right, Up, Down, "
                     "LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, CapsLock, F1, F2, F3, F4, "
                     "F5, F6, F7, F8, F9, F10, F11, F12, `, -, =, [, ], \\, ;, ', ,, ., /"},
      {"3 text", "in.txt line 1: text takes the text typed"},
  };
  for (const auto& c : cases) {
    try {
      ParseInputScript(c.text, "in.txt");
      // Reached only if the parser accepts the faulty script; the expected message then tells
      // which row it was.
      ADD_FAILURE() << c.error;
    } catch (const std::invalid_argument& e) {
      // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

// docs/input.md lists the key names of the table and shows a recording that replays.
TEST(InputScript, TheDocumentedKeyNamesAndRecordingAreTheHostsOwn) {
  // The documented names are split at white space and compared as a sequence, so a name that is
  // missing, extra or out of order in the document fails the test.
  std::vector<std::string> documented;
  std::istringstream words(keelson::testing::DocExample("input.md", "key-names"));
  for (std::string word; words >> word;) documented.push_back(word);
  const std::vector<std::string> table(KeyNames().begin(), KeyNames().end());
  EXPECT_EQ(documented, table);

  const auto recorded = ParseInputScript(keelson::testing::DocExample("input.md", "input-file"), "input.md");
  // An ASSERT, because the lines below index the sixth event. std::get throws if an event is of
  // another kind, so those lines check the kind as well as the content.
  ASSERT_EQ(recorded.size(), 8u);
  EXPECT_EQ(recorded.front().frame, 2);
  EXPECT_EQ(std::get<TextEvent>(recorded[5].event).text, "帆船 ahoy");
  EXPECT_EQ(std::get<KeyEvent>(recorded.back().event).key, "Return");
}

}  // namespace
}  // namespace keelson::engine
