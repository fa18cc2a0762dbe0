// The remote console of a real host, from a real TCP client: what its messages carry as stacks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "console_fixture.h"
#include "remote_client.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace Bramble::Debuger {
namespace {

using keelson::testing::Quoted;
using keelson::testing::RemoteClient;

// 25 messages at start, then an uncaught error two calls deep, then a tick every 100 ms.
constexpr const char* kBundle = R"(
for (let i = 0; i < 25; ++i) native.Engine.Debug.Log('message ' + i);
function sink() { throw new Error('the keel cracked'); }
setTimeout(function steer() { sink(); }, 0);
let ticks = 0;
setInterval(() => native.Engine.Debug.Log('tick ' + ++ticks), 100);
)";

// `keelson run` in the background with its remote console on `port`, stopped with SIGTERM.
class BackgroundHost {
 public:
  BackgroundHost(const std::filesystem::path& dir, int port) {
    pid_ = keelson::testing::StartProgram("env XDG_DATA_HOME=" + Quoted((dir / "data").string()) + " " +
                                          Quoted(KEELSON_HOST) + " run --content " +
                                          Quoted((dir / "game").string()) + " --frames 1000000 --remote-console " +
                                          std::to_string(port) + " >" + Quoted((dir / "host.log").string()) +
                                          " 2>&1");
  }
  ~BackgroundHost() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// The grey stack section of an engine message's rich text.
std::string StackOf(const std::string& rich) {
  const std::string open = "<i><color=#808080>";
  const size_t from = rich.find(open);
  if (from == std::string::npos) return "<no stack section>";
  const size_t begin = from + open.size();
  return rich.substr(begin, rich.find("</color></i>", begin) - begin);
}

class RemoteConsoleOfAHost : public ::testing::Test {
 protected:
  RemoteConsoleOfAHost() {
    std::filesystem::create_directories(dir_ / "game");
    std::ofstream(dir_ / "game/bundle.js") << kBundle;
  }
  // A client once the host listens (it takes a moment to start).
  std::unique_ptr<RemoteClient> Attach() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      auto client = std::make_unique<RemoteClient>(port_);
      if (client->Connected() || std::chrono::steady_clock::now() > deadline) return client;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Every string the client reads until `done` holds of one (or 20 s pass); whether it did.
  template <class Done>
  bool ReadUntil(RemoteClient& client, Done&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      auto s = client.Next();
      if (!s) return false;
      if (!s->empty()) seen_.insert(s->substr(1));
      if (!s->empty() && done(s->substr(1))) return true;
    }
    return false;
  }
  std::string HostLog() { return keelson::testing::ReadFile(dir_ / "host.log"); }

  keelson::testing::TempDir dir_;
  const int port_ = keelson::testing::FreeLoopbackPort();
  std::set<std::string> seen_;
};

const std::regex kAddress("0x[0-9a-fA-F]{4,}");

TEST_F(RemoteConsoleOfAHost, MessagesCarryNoNativeFramesAndAnErrorCarriesTheScriptStack) {
  BackgroundHost host(dir_.Path(), port_);
  auto client = Attach();
  ASSERT_TRUE(client->Connected()) << HostLog();
  client->Send("rlmore 200");  // the first pass has only the newest 20
  std::set<std::string> messages;
  std::string error;
  ASSERT_TRUE(ReadUntil(*client, [&](const std::string& rich) {
    for (int i = 0; i < 25; ++i)
      if (rich.find("*** message " + std::to_string(i) + "\n") != std::string::npos) messages.insert(rich);
    if (rich.find("the keel cracked") != std::string::npos) error = rich;
    return messages.size() == 25 && !error.empty();
  })) << messages.size() << " messages, error: " << error << "\n" << HostLog();
  for (const std::string& rich : messages) EXPECT_EQ(StackOf(rich), "") << rich;
  const std::string stack = StackOf(error);
  EXPECT_NE(stack.find("sink@bundle.js:3:"), std::string::npos) << error;
  EXPECT_NE(stack.find("steer@bundle.js:4:"), std::string::npos) << error;
  EXPECT_EQ(stack.find("keelson::"), std::string::npos) << error;
  for (const std::string& rich : seen_) EXPECT_FALSE(std::regex_search(rich, kAddress)) << rich;
}

TEST_F(RemoteConsoleOfAHost, NativeFramesOnlyWhenAskedAndWithoutAddresses) {
  BackgroundHost host(dir_.Path(), port_);
  auto client = Attach();
  ASSERT_TRUE(client->Connected()) << HostLog();
  client->Send("nativestack on");
  std::string answer, tick;
  ASSERT_TRUE(ReadUntil(*client, [&](const std::string& rich) {
    if (rich.find("= native stacks on") != std::string::npos) answer = rich;
    // A tick logged after the answer: the setting was on when it was written.
    if (!answer.empty() && rich != answer && rich.find("*** tick ") != std::string::npos) tick = rich;
    return !tick.empty();
  })) << HostLog();
  const std::string stack = StackOf(tick);
  EXPECT_NE(stack.find("keelson::js::detail::Trampoline<...>\n"), std::string::npos) << tick;
  EXPECT_FALSE(std::regex_search(stack, kAddress)) << tick;

  client->Send("nativestack off");
  std::string off;
  ASSERT_TRUE(ReadUntil(*client, [&](const std::string& rich) {
    if (rich.find("= native stacks off") != std::string::npos) off = rich;
    return !off.empty() && rich != off && rich.find("*** tick ") != std::string::npos && StackOf(rich).empty();
  })) << HostLog();
}

}  // namespace
}  // namespace Bramble::Debuger
