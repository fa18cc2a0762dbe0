#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "console_fixture.h"
#include "debugconsole/remote_viewer.h"
#include "debugconsole/remote_wire.h"
#include "remote_client.h"
#include "support/frames_until.h"
#include "support/free_port.h"

namespace Bramble::Debuger {
namespace {

using keelson::testing::FramesUntil;
using keelson::testing::RemoteClient;

class DebugConsoleRemote : public keelson::testing::ConsoleTest {
 protected:
  // Shows channel "t" and logs n messages to it, then listens on a free port.
  int Listen(int n) {
    // A channel of its own keeps the console's greeting and command answers out of the messages
    // that are counted.
    Console& c = TheConsole();
    c.SetCurrentShowMessageCustom("t");
    for (int i = 0; i < n; ++i) Console::Log("m" + std::to_string(i), "t");
    // Port 0 lets the system choose a free port; the return value is the one to connect to.
    return c.StartRemote(0);
  }
  // The strings expected for shown messages `from` up to but not including `to`. They are read
  // from the list as it is now, so call it before that list is cleared or another channel is
  // shown.
  std::vector<std::string> Expected(const char* kind, int from, int to) {
    const auto shown = TheConsole().ShownMessages();
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(kind + shown[i]->formatted);
    return out;
  }
  bool HistoryHas(const std::string& line) {
    const auto& h = TheConsole().CommandHistory().history;
    return std::find(h.begin(), h.end(), line) != h.end();
  }
};

TEST_F(DebugConsoleRemote, ANewClientGetsAResetAndTheNewest20) {
  for (int n : {0, 5, 25}) {
    SCOPED_TRACE(n);
    const int port = Listen(n);
    RemoteClient client(port);
    ASSERT_TRUE(client.Connected());
    auto pass = client.Pass();
    ASSERT_TRUE(pass);
    std::vector<std::string> expected = {"R"};
    // With 25 messages this starts at index 5, with 5 at index 0.
    for (auto& e : Expected("E", std::max(0, n - 20), n)) expected.push_back(e);
    EXPECT_EQ(*pass, expected);
    EXPECT_EQ(client.Pass(), std::vector<std::string>{});  // nothing new: an empty pass
    Console::Log("late", "t");
    EXPECT_EQ(client.Pass(), Expected("E", n, n + 1));
    Console::Clear();
  }
}

// Of 23 messages the first pass brings indices 3 to 22, which with the reset makes 21 strings.
// `rlmore 5` then finds only indices 2, 1 and 0 left.
TEST_F(DebugConsoleRemote, RlmoreSendsOlderMessagesNewestFirst) {
  RemoteClient client(Listen(23));
  ASSERT_EQ(client.Pass()->size(), 21u);
  client.Send("rlmore 5");
  ASSERT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return HistoryHas("rlmore 5"); }));
  std::vector<std::string> older;
  while (older.empty()) older = *client.Pass();
  EXPECT_EQ(older, (std::vector<std::string>{"S" + TheConsole().ShownMessages()[2]->formatted,
                                             "S" + TheConsole().ShownMessages()[1]->formatted,
                                             "S" + TheConsole().ShownMessages()[0]->formatted}));
  // The answer to `rlmore` goes to the main queue, so that has to be shown before it can be read.
  TheConsole().SetCurrentShowMessageCustom("");
  const auto main = TheConsole().ShownMessages();
  EXPECT_EQ(main.back()->text, "rl from 0");
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {{"rlmore", "params error"}, {"rlmore x", "params error"}, {"rlmore 1", "rl from 0"}};
  // Nothing older is left by now, so a valid `rlmore 1` still answers `rl from 0`.
  for (const auto& c : cases) {
    TheConsole().ProcessCmd(c.line);
    EXPECT_EQ(TheConsole().ShownMessages().back()->text, c.answer) << c.line;
  }
  // The channel changed: a reset and the main queue (fewer than 20 messages).
  auto pass = *client.Pass();
  while (pass.empty() || pass[0] != "R") pass = *client.Pass();
  EXPECT_EQ(pass.size(), 1 + TheConsole().ShownMessages().size());
}

TEST_F(DebugConsoleRemote, ClearingWhileConnectedGoesOnWithNewMessages) {
  RemoteClient client(Listen(5));
  ASSERT_EQ(client.Pass()->size(), 6u);
  Console::Clear();
  Console::Log("after", "t");
  std::vector<std::string> pass;
  while (pass.empty()) pass = *client.Pass();
  // Five messages had been there before the clear, yet the new one at index 0 is sent, and without
  // a reset in front.
  EXPECT_EQ(pass, Expected("E", 0, 1));
}

TEST_F(DebugConsoleRemote, AFullQueueKeepsTheStreamGoing) {
  RemoteClient client(Listen(2001));
  ASSERT_EQ(client.Pass()->size(), 21u);
  // The viewer cannot tell from the count that something is new, as it is 2001 before and after.
  Console::Log("newest", "t");  // drops the oldest; the count stays 2001
  std::vector<std::string> pass;
  while (pass.empty()) pass = *client.Pass();
  EXPECT_EQ(pass, Expected("E", 2000, 2001));
}

TEST_F(DebugConsoleRemote, ClientLinesRunAsCommandsWithBadTextReplaced) {
  RemoteClient client(Listen(0));
  client.Pass();
  client.Send(": \xff");
  client.Send("");  // an empty line is ignored
  client.Send("show t");
  // `show t` was sent last, so once it is in the history the two lines before it have been handled
  // as well.
  ASSERT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return HistoryHas("show t"); }));
  // The byte 0xFF is not valid UTF-8 and arrives as the replacement character U+FFFD, three bytes
  // long.
  EXPECT_TRUE(HistoryHas(": \xEF\xBF\xBD"));
  EXPECT_EQ(TheConsole().CommandHistory().history.size(), 2u);
}

TEST_F(DebugConsoleRemote, BadLengthsCloseTheConnectionAndTheConsoleGoesOn) {
  std::string oversize;
  // One byte over the limit. The case sends only the first ten bytes, the length and the start of
  // the text, so the connection has to close on the length alone.
  AppendRemoteString(oversize, std::string(64 * 1024 + 1, 'a'));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a varint of six bytes", std::string("\xff\xff\xff\xff\xff\x01", 6)},
      {"a line over 64 KiB", oversize.substr(0, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteClient client(Listen(1));
    client.Pass();
    client.SendRaw(c.bytes);
    EXPECT_TRUE(client.ClosedByPeer());
    // The closing is reported in the main queue, so frames run until the viewer has finished
    // before that queue is read.
    ASSERT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return TheConsole().Remote()->Finished(); }));
    TheConsole().SetCurrentShowMessageCustom("");
    EXPECT_NE(ShownTexts().back().find("the connection is closed"), std::string::npos) << ShownTexts().back();
  }
  // Exactly 64 KiB is a line.
  RemoteClient client(Listen(0));
  client.Pass();
  client.Send(std::string(64 * 1024, 'a'));
  TheConsole().SetCurrentShowMessageCustom("");
  ASSERT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return ShownTexts().back().size() == 64 * 1024; }));
}

TEST_F(DebugConsoleRemote, TheNextClientIsTakenHoweverTheLastOneLeft) {
  const struct {
    const char* name;
    std::function<void(RemoteClient&)> leave;
  } cases[] = {
      {"it read a pass and closed", [](RemoteClient& c) { ASSERT_TRUE(c.Pass()); }},
      {"it sent a malformed frame", [](RemoteClient& c) {
         c.SendRaw(std::string("\xff\xff\xff\xff\xff\x01", 6));
         EXPECT_TRUE(c.ClosedByPeer());
       }},
      {"it connected and closed at once (a port scan)", [](RemoteClient&) {}},
  };
  const int port = Listen(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      RemoteClient first(port);
      ASSERT_TRUE(first.Connected());
      c.leave(first);
    }
    RemoteClient next(port);  // at once: the console may not have seen the last one leave yet
    auto pass = next.Pass();
    ASSERT_TRUE(pass);
    ASSERT_FALSE(pass->empty());
    EXPECT_EQ(pass->front(), "R");  // a new client starts from a reset
    EXPECT_EQ(pass->size(), 4u);
  }
}

TEST_F(DebugConsoleRemote, OneClientAtATimeAnotherIsClosedAtOnce) {
  const int port = Listen(0);
  RemoteClient first(port);
  ASSERT_TRUE(first.Pass());
  RemoteClient second(port);
  EXPECT_TRUE(second.ClosedByPeer());
  Console::Log("still here", "t");
  std::vector<std::string> pass;
  while (pass.empty()) pass = *first.Pass();
  EXPECT_EQ(pass, Expected("E", 0, 1));  // the first client is served on
}

// 127.0.0.2 reaches a listener on every address but not one bound to 127.0.0.1.
TEST_F(DebugConsoleRemote, ARemoteClientsRemoteCommandStaysOnLoopback) {
  const int port = Listen(0);
  RemoteClient client(port);
  ASSERT_TRUE(client.Pass());
  const int next = keelson::testing::FreeLoopbackPort();
  client.Send("remote " + std::to_string(next));
  ASSERT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return TheConsole().Remote()->Port() == next; }));
  EXPECT_TRUE(client.ClosedByPeer());  // the viewer it spoke to made way for the new one
  EXPECT_TRUE(RemoteClient(next).Pass());
  EXPECT_FALSE(RemoteClient(next, "127.0.0.2").Connected());

  Console::remoteListenAllAddresses = true;  // the control: the host's own choice widens it
  const int wide = TheConsole().StartRemote(0);
  Console::remoteListenAllAddresses = false;
  EXPECT_TRUE(RemoteClient(wide, "127.0.0.2").Pass());
}

TEST_F(DebugConsoleRemote, TheRemoteCommandAnswersItsPort) {
  const struct {
    const char* line;
    int port;
  } cases[] = {{"remote x", RemoteViewer::kDefaultPort}, {"remote", RemoteViewer::kDefaultPort}};
  // An argument that is not a number falls back to the default port, as does a missing one.
  for (const auto& c : cases) {
    try {
      TheConsole().ProcessCmd(c.line);
      EXPECT_EQ(TheConsole().ShownMessages().back()->text,
                "remote console listen on " + std::to_string(c.port));
    } catch (const std::runtime_error& e) {  // the port is taken on this machine
      EXPECT_NE(std::string(e.what()).find("port " + std::to_string(c.port)), std::string::npos) << e.what();
    }
  }
  // Ports end at 65535.
  EXPECT_THROW(TheConsole().StartRemote(70000), std::runtime_error);
}

TEST_F(DebugConsoleRemote, ListeningOnEveryAddressIsAnnounced) {
  Console::remoteListenAllAddresses = true;
  TheConsole().StartRemote(0);
  // The flag is static and would otherwise stay set for the tests that follow.
  Console::remoteListenAllAddresses = false;
  const auto warnings = log_.Texts(keelson::engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("every address"), std::string::npos);
}

// The client stops reading after its first pass, so about 3 MB of messages cannot all leave and
// the sending thread blocks. The check is that destroying the engine returns at all; a thread that
// never ended would hang the test here.
TEST_F(DebugConsoleRemote, QuittingWithAClientThatDoesNotReadEndsAllThreads) {
  RemoteClient client(Listen(0));
  ASSERT_TRUE(client.Pass());
  for (int i = 0; i < 3000; ++i) Console::Log(std::string(1000, 'x'), "t");  // more than the socket holds
  ASSERT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return true; }));
  engine_.reset();  // returns: the writer's blocked send gives up
  SUCCEED();
}

}  // namespace
}  // namespace Bramble::Debuger
