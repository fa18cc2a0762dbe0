#include "debugconsole/console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "console_fixture.h"
#include "debugconsole/bramble_debuger.h"
#include "debugconsole/console_keys.h"
#include "debugconsole/overlay.h"
#include "debugconsole/system_report.h"
#include "platform/engine/application.h"
#include "platform/engine/input.h"
#include "platform/engine/input_event_system.h"
#include "platform/engine/preferences.h"
#include "support/numbered.h"

namespace Bramble::Debuger {
namespace {

using keelson::testing::ConsoleTest;

// Adds to the base fixture a way to run a line and read its answer even when the command itself
// has changed what is shown. After ": 2", for example, errors alone are shown and the answer
// "ERROR", an OUTPUT message, is hidden.
class DebugConsole : public ConsoleTest {
 protected:
  // The last OUTPUT text of the main queue, whatever the filters.
  std::string LastOutput() {
    // Both filters are remembered, opened for the search and then restored, because the tests go
    // on to check the filter that a command has set.
    Console& c = TheConsole();
    const int type = c.currentShowMessageType();
    const std::string channel = c.currentShowMessageCustom();
    c.SetCurrentShowMessageType(-1);
    c.SetCurrentShowMessageCustom("");
    std::string answer = "<no output>";
    // Each match overwrites the one before it, so the newest OUTPUT message is left at the end, or
    // "<no output>" if there was none.
    for (const auto& m : c.ShownMessages())
      if (m->type == MessageType::OUTPUT) answer = m->text;
    c.SetCurrentShowMessageType(type);
    c.SetCurrentShowMessageCustom(channel);
    return answer;
  }
  std::string Run(const std::string& line) {
    TheConsole().ProcessCmd(line);
    return LastOutput();
  }
};

TEST_F(DebugConsole, StartsWithItsGreetingOnANamedHiddenObject) {
  Console& c = TheConsole();
  EXPECT_EQ(c.Owner().Name(), "(singleton) Bramble.Debuger.Console");
  EXPECT_EQ(c.Owner().GetHideFlags(), keelson::engine::HideInHierarchy);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Bramble Console\nEnter> '?' For Help"});
  EXPECT_EQ(Console::Instance(), &c);
}

TEST_F(DebugConsole, AChannelKeepsItsNewest2001Messages) {
  // Messages 0 to 2001 are 2002 in number, one more than a channel keeps, so m0 is dropped and m1
  // becomes the oldest.
  for (int i = 0; i < 2002; ++i) Console::Log(keelson::testing::Numbered("m", i), "Chan");
  TheConsole().SetCurrentShowMessageCustom("chan");
  const auto shown = TheConsole().ShownMessages();
  ASSERT_EQ(shown.size(), 2001u);
  EXPECT_EQ(shown.front()->text.substr(shown.front()->text.size() - 3), " m1");
  EXPECT_EQ(shown.back()->text.rfind("[Chan][", 0), 0u);
  EXPECT_EQ(shown.back()->text.substr(shown.back()->text.size() - 6), " m2001");
  TheConsole().SetCurrentShowMessageCustom("");
  EXPECT_EQ(ShownTexts().size(), 1u);  // the main queue has only the greeting
}

TEST_F(DebugConsole, ChannelsDifferingInCaseShareOneQueue) {
  Console::Log("a", "Net");
  Console::LogWarning("b", "net");
  // The answer repeats the channel as it was typed, while the view it opens holds the messages
  // logged under "Net" and "net" alike.
  EXPECT_EQ(Run("show NET"), "NET");
  const auto shown = TheConsole().ShownMessages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1]->type, MessageType::WARNING);
  EXPECT_EQ(shown[1]->formatted.substr(0, 18), "<color=#FFEB04>* [");
}

TEST_F(DebugConsole, BuiltinCommandsAnswer) {
  // Each row gives a line, its answer and the two filters expected afterwards. The three "2u" rows
  // depend on their order: the first empties the redirects, the second adds net and x, with the
  // repeated net dropped, and the third adds y, as x is already there.
  const struct {
    const char* line;
    const char* answer;
    int typeFilter;
    const char* channelFilter;
  } cases[] = {
      {": 9", "9", 9, ""},
      {": -1", "ALL", -1, ""},
      {": 2", "ERROR", 2, ""},
      {": x", "参数不正确", -1, ""},
      {":", "参数不正确", -1, ""},
      {"show Net", "Net", -1, "Net"},
      {"show", "参数不正确，请传入一个自定义消息类型", -1, ""},
      {"net", "显示网络信息", -1, "net"},
      {"am", "显示Loader资源管理信息", -1, "asset"},
      {"fps", "请输入fps 1打开或者fps 0关闭", -1, ""},
      {"fps x", "", -1, ""},
      {"log", "已经开始异步写入Log了", -1, ""},
      {"2u", "清理所有设置输出到Engine控制台的消息类型", -1, ""},
      {"2u Net x net", "设置 net x 消息输出到Engine控制台", -1, ""},
      {"2u x y", "设置 y 消息输出到Engine控制台", -1, ""},
      {"sys", "end.", -1, ""},
      {"mem", "end.", -1, ""},
      {"clear", "clear", -1, ""},
  };
  for (const auto& c : cases) {
    // The filters are reset before every row, so that a row such as ": 9" or "show Net" does not
    // show through in the next.
    TheConsole().SetCurrentShowMessageType(-1);
    TheConsole().SetCurrentShowMessageCustom("");
    TheConsole().needAutoToMax = false;
    EXPECT_EQ(Run(c.line), c.answer) << c.line;
    EXPECT_EQ(TheConsole().currentShowMessageType(), c.typeFilter) << c.line;
    EXPECT_EQ(TheConsole().currentShowMessageCustom(), c.channelFilter) << c.line;
  }
  // The redirects add up over the rows and are stored in lower case, each followed by a blank,
  // hence the blank at the end.
  EXPECT_EQ(keelson::engine::Preferences::GetString("BRAMBLEDEBUG_2U_MSG"), "net x y ");
  EXPECT_EQ(Console::OutputToEngineMsgType(), (std::vector<std::string>{"net", "x", "y"}));
}

TEST_F(DebugConsole, MemListsTexturesAndSoundsThenTheProcess) {
  const auto lines = MemoryReportLines();  // no content system here: nothing loaded
  // The slice below reads five lines from the start and would run past the end of a shorter
  // report.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"----------TEXTURE-----------", "Texture Count:0",
                                      "----------Sound-----------", "Sound Count:0",
                                      "----------PROCESS-----------"}));
}

TEST_F(DebugConsole, ANewConsoleTakesItsRedirectsFromThePreference) {
  // This has to be stored before TheConsole() makes the console, which reads it while being made.
  // The doubled blank yields no empty word, the second "a" is dropped, and the static list left
  // from before is replaced instead of extended.
  keelson::engine::Preferences::SetString("BRAMBLEDEBUG_2U_MSG", "a b  a ");
  Console::SetOutputToEngineMsgType({"left", "over"});
  TheConsole();
  EXPECT_EQ(Console::OutputToEngineMsgType(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DebugConsole, ClearEmptiesEveryQueueButLeavesTheAnswer) {
  Console::Log("a", "");
  Console::Log("b", "chan");
  // The line is echoed before its command runs, so the clear removes that echo along with the
  // greeting and "a". The answer is added once the command has returned.
  EXPECT_EQ(Run("clear"), "clear");
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"clear"});  // only the answer, added after the clear
  TheConsole().SetCurrentShowMessageCustom("chan");
  EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(DebugConsole, HelpListsTheCommandsInRegistrationOrder) {
  Console::RegisterCommand(
      "zz", [](const auto&) { return std::string(); }, "last one");
  const std::string help = Run("?");
  EXPECT_EQ(
      help.rfind("可用命令列表: \n--------------------------\n清除调试信息[Clear All Log]    [enter]> clear\n"
                 "显示系统信息[Show System Info]    [enter]> sys\n",
                 0),
      0u)
      << help;
  EXPECT_NE(help.find("打开远程控制台，参数port，默认8888    [enter]> remote\n"
                      "引擎消息附带原生调用栈，on开启，off关闭，默认关闭[Native Stack On/Off]    [enter]> nativestack\n"
                      "last one    [enter]> zz\n"
                      "--------------------------PC端：数字键左边~键开关、[键←翻页，]键→翻页"),
            std::string::npos)
      << help;
}

TEST_F(DebugConsole, NativestackSwitchesNativeFramesOnEngineMessages) {
  const struct {
    const char* line;
    const char* answer;
    bool nativeFrames;
  } cases[] = {
      {"nativestack", "native stacks off", false},      {"nativestack on", "native stacks on", true},
      {"nativestack maybe", "nativestack on|off", true}, {"nativestack on off", "nativestack on|off", true},
      {"nativestack off", "native stacks off", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Answer(c.line), c.answer) << c.line;
    keelson::engine::EngineLog::Warning("probe");
    const std::string text = TheConsole().ShownMessages().back()->text;
    EXPECT_EQ(text.find("TestBody\n") != std::string::npos, c.nativeFrames) << c.line << ": " << text;
  }
}

TEST_F(DebugConsole, CommandLinesEchoRunAndRemember) {
  Console& c = TheConsole();
  // A line of blanks has no words, so nothing runs, but it is still echoed, as an empty INPUT
  // message.
  c.ExecCMDInputString("     ");
  auto shown = c.ShownMessages();
  EXPECT_EQ(shown.back()->type, MessageType::INPUT);
  EXPECT_EQ(shown.back()->text, "");
  EXPECT_EQ(shown.back()->formatted, "<color=#FFFFFF>>>> </color>\n");

  // An unknown command gets its echo and no answer, and is not added to the history.
  c.ExecCMDInputString("nope a");
  shown = c.ShownMessages();
  EXPECT_EQ(shown.back()->text, "nope a");
  EXPECT_TRUE(c.CommandHistory().history.empty());

  std::vector<std::string> got;
  // The handler writes to the local `got` by reference, so it must not be run after this test has
  // ended. The empty optional it returns is shown as "<null>", which keeps it apart from an empty
  // answer.
  Console::RegisterCommand(
      "echo",
      [&](const std::vector<std::string>& words) {
        got = words;
        return std::optional<std::string>();
      },
      "");
  // The handler gets the split words, with the command itself as the first, while the history
  // keeps the line exactly as typed, blanks included.
  c.ExecCMDInputString("  echo  a b ");
  EXPECT_EQ(got, (std::vector<std::string>{"echo", "a", "b"}));
  EXPECT_EQ(c.ShownMessages().back()->text, "<null>");
  EXPECT_EQ(c.CommandHistory().history, std::vector<std::string>{"  echo  a b "});
  EXPECT_EQ(c.CommandHistory().current, "  echo  a b ");

  Console::UnRegisterCommand("echo");
  c.ExecCMDInputString("echo");
  // With the command gone the echo is the last message again, where an answer would otherwise
  // follow it.
  EXPECT_EQ(c.ShownMessages().back()->type, MessageType::INPUT);
}

TEST_F(DebugConsole, AThrowingCommandStopsAfterItsEcho) {
  Console& c = TheConsole();
  Console::RegisterCommand(
      "boom", [](const auto&) -> std::optional<std::string> { throw std::runtime_error("bad"); }, "");
  // The exception leaves ProcessCmd. The echo was added before the handler ran and so remains, but
  // the step that adds the line to the history is never reached.
  EXPECT_THROW(c.ProcessCmd("boom 1"), std::runtime_error);
  EXPECT_EQ(c.ShownMessages().back()->text, "boom 1");
  EXPECT_TRUE(c.CommandHistory().history.empty());
}

TEST_F(DebugConsole, ARemoteLineThatThrowsDoesNotStopTheLinesAfterIt) {
  Console& c = TheConsole();
  Console::RegisterCommand(
      "boom", [](const auto&) -> std::optional<std::string> { throw std::runtime_error("bad"); }, "");
  c.QueueRemoteCommand("boom");
  c.QueueRemoteCommand(": 1");
  // Queued lines run here, in the order they were queued. Unlike a direct ProcessCmd, this turns
  // the exception of a command into an ERROR message and goes on with ": 1".
  c.Update();
  EXPECT_EQ(LastOutput(), "WARNING");
  // The line ": 1" has left the view on warnings, so it has to be switched to errors before the
  // failure can be seen.
  c.SetCurrentShowMessageType(static_cast<int>(MessageType::ERROR));
  ASSERT_EQ(c.ShownMessages().size(), 1u);
  EXPECT_NE(c.ShownMessages()[0]->text.find("command \"boom\" failed: bad"), std::string::npos);
}

TEST_F(DebugConsole, EngineMessagesOfEveryLevelAreEngineMessages) {
  TheConsole();
  keelson::engine::EngineLog::Error("broken");
  keelson::engine::EngineLog::Info("fine");
  const auto shown = TheConsole().ShownMessages();
  ASSERT_GE(shown.size(), 3u);
  // The last two messages are the error and the info line. Both have the type ENGINE, so the level
  // they were logged with does not show in it.
  for (const auto& m : {shown[shown.size() - 2], shown.back()}) {
    EXPECT_EQ(m->type, MessageType::ENGINE);
    EXPECT_EQ(m->formatted.rfind("<color=#63C5FF>*** ", 0), 0u) << m->formatted;
    EXPECT_NE(m->text.find("\n<i><color=#808080>"), std::string::npos);
    // The stack under the message must not contain the log's own functions, just those that led to
    // it.
    EXPECT_EQ(m->text.find("EngineLog::"), std::string::npos) << m->text;
  }
  EXPECT_EQ(shown.back()->text.rfind("fine\n", 0), 0u);

  // Of the three stack lines, the one naming the console's own Log is left out, so "a" and "b"
  // remain, each ending in a line break.
  TheConsole().HandleEngineLog("direct", "a\nBramble.Debuger.Console:Log(Object, String)\nb",
                               keelson::engine::LogType::Warning);
  EXPECT_EQ(TheConsole().ShownMessages().back()->text, "direct\n<i><color=#808080>a\nb\n</color></i>");
}

TEST_F(DebugConsole, OpeningOrClosingLeavesTheChannelView) {
  Run("show net");
  Console::SetIsOpen(true);
  EXPECT_TRUE(Console::IsOpen());
  EXPECT_EQ(TheConsole().currentShowMessageCustom(), "");
  // Opening has already reset the view, so the channel has to be chosen again before closing can
  // be seen to reset it too.
  Run("show net");
  Console::SetIsOpen(false);
  EXPECT_EQ(TheConsole().currentShowMessageCustom(), "");
}

TEST_F(DebugConsole, WithTheFacadeOffOnlyDirectOperationsWork) {
  Console::SetIsOpen(true);
  BrambleDebuger::SetEnableLog(false);
  EXPECT_FALSE(Console::IsOpen());
  Console::SetIsOpen(true);
  EXPECT_FALSE(Console::IsOpen());
  // Neither this message nor the "clear" after it may take effect. Had the clear run, the greeting
  // would be missing from the two texts counted below.
  BrambleDebuger::Log(std::string("hidden"));
  BrambleDebuger::ProcessCmd("clear");
  Console::Log("direct", "");
  BrambleDebuger::SetEnableLog(true);
  const auto texts = ShownTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("direct"), std::string::npos);
}

TEST_F(DebugConsole, NothingIsMadeAgainOnceTheConsoleHasGone) {
  TheConsole();
  // The old engine, and the console with it, has to be gone before the new one is built. Assigning
  // directly would construct the second engine while the first still exists.
  engine_.reset();
  engine_ = std::make_unique<keelson::engine::Engine>();
  const size_t objects = engine_->ObjectCount();
  BrambleDebuger::Log(std::string("after"));
  // Logging yields no value, and the object count stays the same, because a console that has ended
  // with its engine is not made a second time. The fixture's constructor lifts this for the next
  // test through ResetQuitting.
  EXPECT_EQ(Console::Log("x", ""), std::nullopt);
  EXPECT_EQ(Console::Instance(), nullptr);
  EXPECT_EQ(engine_->ObjectCount(), objects);
}

TEST_F(DebugConsole, TwoURedirectsChannelsOnlyInTheEditor) {
  Run("2u net");
  // Outside the editor the redirect to "net" has no effect, and the message is kept in its
  // channel.
  Console::Log("player", "Net");
  TheConsole().SetCurrentShowMessageCustom("net");
  EXPECT_EQ(ShownTexts().size(), 1u);

  Console::isEditor = true;
  log_.Clear();
  // In the editor the same redirect sends the message to the engine's log, tagged with the channel
  // as it was typed. The channel's queue therefore still holds one message.
  Console::LogWarning("editor", "NET");
  Console::isEditor = false;
  EXPECT_EQ(ShownTexts().size(), 1u);
  EXPECT_EQ(log_.Texts(keelson::engine::LogType::Warning), std::vector<std::string>{"[NET]editor"});
}

TEST_F(DebugConsole, TheEventSystemDelegateRunsAfterEverySceneLoad) {
  int calls = 0;
  // The delegate is static but refers to a local counter, so it has to be cleared before the test
  // returns.
  Console::delegateInitEventSystem = [&] { ++calls; };
  TheConsole();
  EXPECT_EQ(calls, 0);  // the scenes already loaded do not count
  keelson::engine::SceneManager::Load("a", keelson::engine::SceneLoadMode::Single, [](auto&) {});
  keelson::engine::SceneManager::Load("b", keelson::engine::SceneLoadMode::Additive, [](auto&) {});
  Console::delegateInitEventSystem = nullptr;
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Console::Instance(), &TheConsole());  // it survives the scene change
}

TEST_F(DebugConsole, ASceneLoadWithoutAnEventSystemGetsTheStandardOne) {
  using keelson::engine::InputEventSystem;
  using keelson::engine::SceneLoadMode;
  using keelson::engine::SceneManager;
  using keelson::engine::SceneObject;
  using keelson::engine::StandardInputModule;
  TheConsole();
  EXPECT_EQ(InputEventSystem::Current(), nullptr);  // the scenes already loaded do not count
  SceneManager::Load("a", SceneLoadMode::Single, [](auto&) {});
  InputEventSystem* made = InputEventSystem::Current();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Owner().Name(), "EventSystem");
  // The input module sits on the same object as the event system.
  EXPECT_NE(made->Owner().GetComponent<StandardInputModule>(), nullptr);
  SceneManager::Load("b", SceneLoadMode::Additive, [](auto&) {});
  EXPECT_EQ(InputEventSystem::Current(), made);  // one is enough

  // A scene that brings its own keeps it, and the delegate is not asked.
  int calls = 0;
  Console::delegateInitEventSystem = [&] { ++calls; };
  // The scene creates its own event system while it loads, before the console looks for one, so
  // nothing is made and the delegate is not called. The single load has also removed the one made
  // for scene "a".
  SceneManager::Load("c", SceneLoadMode::Single,
                     [](auto&) { SceneObject::Create("own").AddComponent<InputEventSystem>(); });
  Console::delegateInitEventSystem = nullptr;
  EXPECT_EQ(calls, 0);
  ASSERT_NE(InputEventSystem::Current(), nullptr);
  EXPECT_EQ(InputEventSystem::Current()->Owner().Name(), "own");

  // Opening the console enables the current one; closing leaves it.
  InputEventSystem::Current()->SetEnabled(false);
  Console::SetIsOpen(false);
  EXPECT_FALSE(InputEventSystem::Current()->Enabled());
  Console::SetIsOpen(true);
  EXPECT_TRUE(InputEventSystem::Current()->Enabled());
  Console::SetIsOpen(false);
}

TEST_F(DebugConsole, TheNewestPageFollowsAndPagingMovesIt) {
  Console::SetIsOpen(true);
  Console& c = TheConsole();
  const std::string body(990, 'x');  // with the tag and the time, just over 1000 characters
  for (int i = 0; i < 40; ++i) Console::Log(body, "");
  // The greeting and 40 messages make 41, so the last index is 40 and the first page runs from 31
  // to 40.
  const int last = c.maxMsgCount - 1;
  EXPECT_EQ(c.maxMsgCount, 41);
  EXPECT_EQ(c.endMsgIndex, last);
  EXPECT_EQ(c.beginMsgIndex, last - 9);  // ten messages of just over 1000 characters pass 9999
  c.Update();
  // The greeting is not on this page and its ten messages are equally long, so the size is ten
  // times that of one.
  EXPECT_EQ(c.PageText().size(), 10 * c.ShownMessages().back()->formatted.size());
  EXPECT_EQ(c.PagePercent(), 100);

  c.PageBack();
  EXPECT_FALSE(c.needAutoToMax);
  // The earlier page ends on the message the later one began with, so the two overlap by one: it
  // runs from 22 to 31. The percentage is 100 * 31 / 40, which integer division makes 77.
  EXPECT_EQ(c.endMsgIndex, last - 9);
  EXPECT_EQ(c.beginMsgIndex, last - 18);
  EXPECT_EQ(c.PagePercent(), 100 * (last - 9) / last);
  Console::Log(body, "");
  EXPECT_EQ(c.endMsgIndex, last - 9);  // a page read back stays put

  while (!c.needAutoToMax) c.PageForward();
  // Paging forward turns `needAutoToMax` on again when it reaches the end, which is what stops the
  // loop. The page then ends on the newest message, including the one logged while reading back.
  EXPECT_EQ(c.endMsgIndex, c.maxMsgCount - 1);
}

TEST_F(DebugConsole, OtherThreadsOnlyQueue) {
  const size_t objects = engine_->ObjectCount();
  // Starting from a set value, an empty result proves that Log returned it, and not merely that
  // nothing was assigned.
  std::optional<std::string> early = "unset";
  std::thread([&] { early = Console::Log("early", ""); }).join();
  EXPECT_EQ(early, std::nullopt);  // no console is made off the main thread
  EXPECT_EQ(engine_->ObjectCount(), objects);

  Console::SetIsOpen(true);
  Console& c = TheConsole();
  const int end = c.endMsgIndex;
  // value() throws on an empty optional, and an exception leaving a thread ends the program, so
  // this also demands that the message was accepted.
  std::thread([] { Console::LogError("from a thread", "").value(); }).join();
  EXPECT_EQ(c.endMsgIndex, end);  // the page is the main thread's: it moves in the next step
  EXPECT_EQ(c.ShownMessages().back()->type, MessageType::ERROR);
  c.Update();
  EXPECT_EQ(c.endMsgIndex, end + 1);
}

TEST_F(DebugConsole, KeysOpenPageAndTypeCommands) {
  using keelson::engine::Input;
  using keelson::engine::KeyEvent;
  using keelson::engine::TextEvent;
  keelson::engine::InstallInput(*engine_);
  InstallConsoleKeys(*engine_);
  // Queues the press and the release together, so that one frame sees the whole keystroke.
  auto press = [](const char* key) {
    Input::Queue(KeyEvent{key, true});
    Input::Queue(KeyEvent{key, false});
  };
  Frames(1);
  // Existing() looks without making a console, whereas Instance() or TheConsole() would create the
  // very thing whose absence is checked.
  EXPECT_EQ(Console::Existing(), nullptr);
  Input::Queue(TextEvent{"x"});  // typed while closed: not a command
  press("`");
  Frames(1);
  ASSERT_NE(Console::Existing(), nullptr);  // the key made it
  Console& c = TheConsole();
  EXPECT_TRUE(Console::IsOpen());
  EXPECT_EQ(c.InputLine(), "");

  // The characters of the console's own keys, ~, [ and ], do not enter the line, which leaves ":
  // 1é". Backspace then takes the é whole, although it is two bytes in UTF-8.
  Input::Queue(TextEvent{":~ 1[]é"});
  press("Backspace");
  Frames(1);
  EXPECT_EQ(c.InputLine(), ": 1");
  press("Return");
  Frames(1);
  EXPECT_EQ(LastOutput(), "WARNING");
  EXPECT_EQ(c.InputLine(), "");
  // The command just entered has limited the view to warnings. The plain messages logged next
  // would be hidden, and there would be nothing to page through.
  c.SetCurrentShowMessageType(-1);

  for (int i = 0; i < 40; ++i) Console::Log(std::string(990, 'x'), "");
  press("[");
  Frames(1);
  EXPECT_FALSE(c.needAutoToMax);
  press("]");
  Frames(1);
  EXPECT_TRUE(c.needAutoToMax);
  press("`");
  Frames(1);
  EXPECT_FALSE(Console::IsOpen());
  Frames(1);  // nothing pressed: the input state is the process's, the next test starts clean
}

TEST_F(DebugConsole, EightThreadsLogWhileTheMainThreadPages) {
  Console::SetIsOpen(true);
  Console& c = TheConsole();
  // Counts the threads still logging, so that the main thread keeps paging for as long as messages
  // arrive.
  std::atomic<int> running{8};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &running] {
      for (int i = 0; i < 3000; ++i) {
        // Even numbers go to "chan" and odd ones to the main queue, 1500 of each per thread. Eight
        // threads bring 12000 to either queue, far more than the 2001 it keeps.
        Console::Log(keelson::testing::Numbered("t", t) + " " + std::to_string(i), i % 2 ? "" : "chan");
        if (i % 500 == 0) keelson::engine::EngineLog::Info("engine " + std::to_string(i));
      }
      --running;
    });
  while (running > 0) {
    c.PageBack();
    c.PageForward();
    c.Update();
    Console::Log("main", "");
  }
  for (auto& t : threads) t.join();
  // Messages from other threads reach the page indices in Update, so one more step is needed after
  // the last thread has ended.
  c.Update();
  EXPECT_EQ(c.ShownMessages().size(), 2001u);
  EXPECT_EQ(c.maxMsgCount, 2001);
  c.SetCurrentShowMessageCustom("chan");
  EXPECT_EQ(c.ShownMessages().size(), 2001u);
}

TEST_F(DebugConsole, TheFpsCommandMakesAndRemovesTheOverlay) {
  Console& c = TheConsole();
  Run("fps 2");
  ASSERT_NE(c.Overlay(), nullptr);
  EXPECT_EQ(c.Overlay()->Name(), "fps");
  EXPECT_EQ(c.Overlay()->Parent(), &c.Owner());
  ASSERT_EQ(c.Overlay()->Children().size(), 1u);
  EXPECT_EQ(c.Overlay()->Children()[0]->Name(), "text");
  auto* canvas = c.Overlay()->GetComponent<FpsCanvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->sortingOrder, 10000);
  EXPECT_EQ(canvas->scaleFactor, OverlayScaleFactor(CurrentScreen(), Console::ScreenRawSize, false));
  // The text stays at this placeholder until the counters give their first reading.
  EXPECT_EQ(c.OverlayText(), "fps");
  Frames(40);  // more than half a second of 1/60 s frames
  const std::string text = c.OverlayText();
  // Three line breaks separate four lines: the frame rate and the three memory figures.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  EXPECT_NE(text.find("\nMEM(TOTAL):"), std::string::npos) << text;
  // A number that is no overlay mode takes the overlay away and sets the mode back to 0.
  Run("fps 3");
  EXPECT_EQ(c.Overlay(), nullptr);
  EXPECT_EQ(c.fpsMode, 0);
}

TEST(DebugConsoleCounters, FrameRateReadings) {
  FPSCounter fps;
  EXPECT_FALSE(fps.Update(0, 1));  // a frame that took no time gives no rate
  EXPECT_EQ(fps.frames, 100);
  int readings = 0;
  // Thirty frames of 1/60 s add up to half a second, which gives exactly one reading.
  for (int i = 0; i < 30; ++i) readings += fps.Update(1.f / 60, 1);
  EXPECT_EQ(readings, 1);
  EXPECT_LT(fps.current, 60.f);  // the count started at 100
  // The second half second starts from a fresh count, so its reading comes close to the true rate
  // of 60.
  for (int i = 0; i < 30; ++i) fps.Update(1.f / 60, 1);
  EXPECT_NEAR(fps.current, 60.f, 0.5f);
}

TEST(DebugConsoleCounters, TotalMemoryIsGroupedInThousands) {
  // The rows lie around the point where the first comma appears, between 999 and 1000. A negative
  // number keeps its sign in front of the grouped digits.
  const struct {
    long long value;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1000, "-1,000"}};
  for (const auto& c : cases) EXPECT_EQ(GroupedThousands(c.value), c.text);
}

TEST(DebugConsoleCounters, MemoryTextAndOverlayScale) {
  MemoryCounter memory;
  // This is 1572864 bytes, shown as 1.5 with 1048576 bytes to the MB. Whole amounts are printed
  // without a decimal part.
  memory.totalReserved = 3 * 1048576 / 2;
  memory.allocated = 1048576;
  memory.monoMemory = 0;
  EXPECT_EQ(memory.ToString(), "MEM(TOTAL):1.5MB\nMEM(ALLOC):1MB\nMEM(MONO):0MB");
  EXPECT_TRUE(memory.Update(1));
  EXPECT_GT(memory.totalReserved, 0);
  EXPECT_FALSE(memory.Update(5));
  EXPECT_EQ(OverlayScaleFactor({}, 0, false), 1.f);
  EXPECT_EQ(OverlayScaleFactor({640, 1386, 96}, 0, false), 1.f);  // no reference size
  // 400 x 400 gives 160000, equal to the reference passed in, and the scale is 1. Below, 800 x 800
  // gives four times as much and the scale is 2, the square root of that ratio.
  EXPECT_FLOAT_EQ(OverlayScaleFactor({400, 400, 200}, 160000, false), 1.f);
  EXPECT_FLOAT_EQ(OverlayScaleFactor({800, 800, 100}, 160000, true), 2.f);
}

}  // namespace
}  // namespace Bramble::Debuger
