/*
 * Checks address parsing, local address listing and the HTTP GET helper without using an outside
 * network. Parsing runs through a table of good and bad texts. The address list is checked in this
 * process and again in a child whose host name does not resolve. The HTTP tests pair a small
 * server on its own thread with a fixture that steps an Engine until the request's task is done,
 * while a log subscription collects the errors that the tests compare.
 */
#include "net/network_helper.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "loopback_peer.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"

namespace Keelson {
namespace {

using namespace std::chrono_literals;

// One text to parse and what must come out. When host is empty the port is not looked at.
struct EndPointCase {
  const char* address;
  const char* host;  // empty: the parse fails
  int32_t port;
};

// GoogleTest finds this by its name and prints the address for a failing case instead of the
// struct's raw bytes.
void PrintTo(const EndPointCase& c, std::ostream* os) { *os << c.address; }

class NetworkHelperEndPoint : public ::testing::TestWithParam<EndPointCase> {};

// The address is compared in printed form, which has no brackets: "[::1]:7000" gives "::1". In
// "fe80::1:2:8080" only the text after the last colon is the port, leaving "fe80::1:2".
TEST_P(NetworkHelperEndPoint, SplitsAtTheLastColon) {
  const EndPointCase& c = GetParam();
  if (std::string(c.host).empty()) {
    EXPECT_ANY_THROW(NetworkHelper::ToIPEndPoint(c.address)) << c.address;
    return;
  }
  IPEndPoint ep = NetworkHelper::ToIPEndPoint(c.address);
  EXPECT_EQ(ep.Address().to_string(), c.host);
  EXPECT_EQ(ep.Port(), c.port);
}

// Covers both edges of the port range: 0 and 65535 pass, -1 and 65536 fail. A port with trailing
// letters fails as a whole rather than giving 70, and "localhost" fails because names are not
// looked up.
INSTANTIATE_TEST_SUITE_P(
    NetworkHelper, NetworkHelperEndPoint,
    ::testing::Values(EndPointCase{"192.168.1.20:7000", "192.168.1.20", 7000},
                      EndPointCase{"::1:7000", "::1", 7000},
                      EndPointCase{"fe80::1:2:8080", "fe80::1:2", 8080},
                      EndPointCase{"[::1]:7000", "::1", 7000}, EndPointCase{"127.0.0.1:0", "127.0.0.1", 0},
                      EndPointCase{"127.0.0.1:65535", "127.0.0.1", 65535}, EndPointCase{"127.0.0.1", "", 0},
                      EndPointCase{"127.0.0.1:", "", 0}, EndPointCase{"127.0.0.1:70x", "", 0},
                      EndPointCase{"127.0.0.1:65536", "", 0}, EndPointCase{"127.0.0.1:-1", "", 0},
                      EndPointCase{"localhost:7000", "", 0}, EndPointCase{"300.1.1.1:7000", "", 0}));

// FAIL() returns from the test rather than throwing by default, so the catch blocks do not swallow
// a missing exception.
TEST(NetworkHelper, EndPointErrorsNameTheBadPart) {
  try {
    NetworkHelper::ToIPEndPoint("game.example:7000");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("\"game.example\" is not a literal IP address"), std::string::npos);
  }
  try {
    NetworkHelper::ToIPEndPoint("127.0.0.1:7o");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("port \"7o\""), std::string::npos);
  }
}

// IPv6 text comes back with brackets around the address, and that form must itself parse again.
TEST(NetworkHelper, EndPointTextRoundTrips) {
  EXPECT_EQ(NetworkHelper::ToIPEndPoint("10.0.0.1:80").ToString(), "10.0.0.1:80");
  EXPECT_EQ(NetworkHelper::ToIPEndPoint("::1:80").ToString(), "[::1]:80");
  EXPECT_EQ(NetworkHelper::ToIPEndPoint(NetworkHelper::ToIPEndPoint("::1:80").ToString()).Port(), 80);
}

// The port is needed only to form an end point; 1 has no meaning here. Text that is not a literal
// address throws.
bool IsLoopback(const std::string& ip) { return NetworkHelper::ToIPEndPoint(ip, 1).Address().is_loopback(); }

TEST(NetworkHelper, AddressIPsAreLiteralAddressesWithLoopbackLast) {
  std::vector<std::string> ips = NetworkHelper::GetAddressIPs();
  // Must stop the test here: back() on an empty vector is undefined.
  ASSERT_FALSE(ips.empty());
  for (const std::string& ip : ips) EXPECT_NO_THROW(NetworkHelper::ToIPEndPoint(ip, 1)) << ip;
  EXPECT_TRUE(IsLoopback(ips.back()));
  auto firstLoopback = std::find_if(ips.begin(), ips.end(), IsLoopback);
  EXPECT_TRUE(std::all_of(firstLoopback, ips.end(), IsLoopback));
}

// In a UTS namespace of its own the child names itself something no resolver knows; the addresses
// must come all the same. Exit codes: 0 passed, 1 failed, 2 no namespace for unprivileged users here.
int AddressIPsUnderAnUnresolvableHostName() {
  // The new user namespace gives an ordinary user the right to rename the host inside the new UTS
  // namespace, so the machine's real name is untouched. Linux refuses it to a process with several
  // threads.
  if (unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0) return 2;
  std::string name = "keelson-unresolvable-" + std::to_string(getpid());
  if (sethostname(name.c_str(), name.size()) != 0) return 2;
  addrinfo* resolved = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, nullptr, &resolved) == 0) {
    freeaddrinfo(resolved);
    return 2;  // a resolver that answers every name proves nothing
  }
  try {
    std::vector<std::string> ips = NetworkHelper::GetAddressIPs();
    return !ips.empty() && IsLoopback(ips.back()) ? 0 : 1;
  } catch (const std::exception&) {
    return 1;
  }
}

TEST(NetworkHelper, AddressIPsNeedNoNameResolution) {
  // A fresh process for the child: forking a process with running threads risks their locks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int code = -1;
  // The first argument runs in the child and the predicate in the parent, which is why code can be
  // read afterwards. 2 is accepted here so that the test can be skipped below; death by a signal
  // gives -1 and fails.
  EXPECT_EXIT(
      _exit(AddressIPsUnderAnUnresolvableHostName()),
      [&code](int status) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code == 0 || code == 2;
      },
      "");
  if (code == 2) GTEST_SKIP() << "no user and UTS namespaces for this user";
}

// A one-request HTTP server on loopback: answers with `response`, or holds the connection unanswered
// while `response` is empty.
class OneShotHttpServer {
 public:
  explicit OneShotHttpServer(std::string response) {
    // The thread uses peer_ and stop_ through this, so it must be joined before they go away; the
    // destructor does that through Stop.
    thread_ = std::thread([this, response = std::move(response)] {
      peer_.Accept();
      // Waits for the blank line that ends the request's headers, so the answer is not sent before
      // the request has been read.
      while (peer_.Poll() && !Contains(peer_.Received(), "\r\n\r\n") && !stop_)
        std::this_thread::sleep_for(1ms);
      if (!response.empty()) {
        peer_.Write(std::vector<uint8_t>(response.begin(), response.end()));
        peer_.Close();
        return;
      }
      while (!stop_ && peer_.Poll()) std::this_thread::sleep_for(5ms);
    });
  }
  ~OneShotHttpServer() { Stop(); }
  std::string Url(const char* path) const { return "http://" + peer_.Address() + path; }
  // Ends the server first: the request is read on its thread.
  std::string Request() {
    Stop();
    return std::string(peer_.Received().begin(), peer_.Received().end());
  }

 private:
  // Searches everything received so far, so a blank line split over two reads is still found.
  static bool Contains(const std::vector<uint8_t>& bytes, std::string_view text) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(text) !=
           std::string_view::npos;
  }
  // Sets the flag before joining, since a server holding a request unanswered may have nothing
  // else to end it. Request and the destructor both come here; joinable() makes the second call do
  // nothing.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  testing::LoopbackPeer peer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs requests on an engine of its own and gathers the error messages logged meanwhile.
class WebRequest : public ::testing::Test {
 protected:
  // The echo switch is shared by the whole process, so TearDown turns it back on. The subscription
  // captures this and has to be removed there before the fixture is destroyed.
  void SetUp() override {
    keelson::engine::EngineLog::SetEchoToStderr(false);
    token_ =
        keelson::engine::EngineLog::MessageReceived().Subscribe([this](const keelson::engine::LogMessage& m) {
          std::lock_guard lock(mutex_);
          if (m.type == keelson::engine::LogType::Error) errors_.push_back(m.message);
        });
  }
  void TearDown() override {
    keelson::engine::EngineLog::MessageReceived().Unsubscribe(token_);
    keelson::engine::EngineLog::SetEchoToStderr(true);
  }
  // The request advances only while the engine is stepped. 20000 rounds of at least 1 ms allow at
  // least 20 s, well beyond the 5 s time-outs used below.
  std::string Run(const std::string& url, int32_t timeOut) {
    auto task = NetworkHelper::RequestWebHttpGet(url, timeOut);
    for (int i = 0; i < 20000 && !task.IsDone(); ++i) {
      engine_.Step(0.001);
      std::this_thread::sleep_for(1ms);
    }
    return task.Result();
  }
  // Returns a copy made under the lock, so callers can inspect it while logging goes on.
  std::vector<std::string> Errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

  keelson::engine::Engine engine_;

 private:
  std::mutex mutex_;
  std::vector<std::string> errors_;
  keelson::engine::CallbackList<const keelson::engine::LogMessage&>::Token token_ = 0;
};

TEST_F(WebRequest, BodyOfASuccessfulGet) {
  OneShotHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nhello world");
  EXPECT_EQ(Run(server.Url("/motd"), 5), "hello world");
  EXPECT_TRUE(Errors().empty());
  // rfind with position 0 matches only at the start, so this checks the request line. It comes
  // last because Request ends the server.
  EXPECT_EQ(server.Request().rfind("GET /motd HTTP/1.1\r\n", 0), 0u);
}

TEST_F(WebRequest, HttpErrorStatusYieldsEmptyTextAndIsLogged) {
  OneShotHttpServer server(
      "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
  EXPECT_EQ(Run(server.Url("/none"), 5), "");
  // The 404 response has a body, but the caller gets empty text and the status line appears only
  // in the log.
  EXPECT_EQ(Errors(), std::vector<std::string>{"RequestWebAction Error = HTTP/1.1 404 Not Found"});
}

TEST_F(WebRequest, RefusedConnectionYieldsEmptyTextAndIsLogged) {
  EXPECT_EQ(Run("http://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/", 5), "");
  ASSERT_EQ(Errors().size(), 1u);
  // Only the prefix is checked here; the reason that follows it is left open.
  EXPECT_EQ(Errors()[0].rfind("RequestWebAction Error = ", 0), 0u);
}

TEST_F(WebRequest, TimeOutInWholeSecondsEndsAnUnansweredRequest) {
  // An empty response makes the server hold the connection open, so the one-second time-out has to
  // end the request.
  OneShotHttpServer server("");
  EXPECT_EQ(Run(server.Url("/slow"), 1), "");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("timed out"), std::string::npos) << Errors()[0];
}

}  // namespace
}  // namespace Keelson
