// The script debugger as an editor uses it: a client on another thread speaks the Debug Adapter
// Protocol to a real environment while the test's thread runs the game (and stops in it).
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dap_client.h"
#include "support/free_port.h"
#include "js_test_support.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/routine.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/debugger/dap_connection.h"

namespace keelson::js {
namespace {

using nlohmann::json;
using testing::DapClient;

// game.js, line by line.
constexpr const char* kGame =
    "function add(a, b) {\n"           // 1
    "  const sum = a + b;\n"           // 2
    "  return sum;\n"                  // 3
    "}\n"                              // 4
    "function twice(n) {\n"            // 5
    "  const once = add(n, n);\n"      // 6
    "  return add(once, once);\n"      // 7
    "}\n"                              // 8
    "exports.run = (n) => twice(n);\n"  // 9
    "exports.fail = () => { try { throw new Error('caught'); } catch (e) {} throw new Error('loose'); };\n";  // 10

// routine.js: a generator for a routine chain.
constexpr const char* kRoutine =
    "function* thrower() {\n"         // 1
    "  throw new Error('adrift');\n"  // 2
    "}\n"                             // 3
    "exports.start = () => native.Test.Chain.Keep(thrower());\n";

// A script routine kept for native code to resume as a chain of its own, as a controller does.
struct ChainProbe {
  // A function-local static gives the script's call of Keep and the test body the same slot. It
  // outlives any one environment, so the test that fills it also empties it.
  static std::shared_ptr<engine::Routine>& Kept() {
    static std::shared_ptr<engine::Routine> routine;
    return routine;
  }
  static void Keep(std::shared_ptr<engine::Routine> routine) { Kept() = std::move(routine); }
};

// A chain of one routine whose step ends with that routine's.
class OneRoutineChain final : public engine::RoutineChain {
 public:
  explicit OneRoutineChain(std::shared_ptr<engine::Routine> routine) : routine_(std::move(routine)) {}
  const std::shared_ptr<engine::Routine>& Top() const override { return routine_; }
  bool Settle(bool) override { return false; }

 private:
  std::shared_ptr<engine::Routine> routine_;
};

// Makes Keep reachable as native.Test.Chain.Keep, the path routine.js uses. The generator object a
// script passes there arrives in native code as an engine::Routine.
void RegisterChainProbe(TypeRegistry& registry) {
  AddType<ChainProbe>(registry, "Test.Chain",
                      [](ClassBuilder<ChainProbe>& c) { c.method<&ChainProbe::Keep>("Keep", {"routine"}); });
}

class JsDebugger : public testing::ScriptTest {
 protected:
  void SetUp() override {
    loader->files["game.js"] = kGame;
    loader->files["routine.js"] = kRoutine;
    port_ = keelson::testing::FreeLoopbackPort();
    StartGame({});
  }
  void StartGame(const ScriptLimits& limits) {
    env.reset();
    EnvironmentOptions options;
    options.loader = loader;
    options.debugger.port = port_;
    options.registerTypes = &RegisterChainProbe;
    options.limits = limits;
    env = std::make_unique<Environment>(std::move(options));
    Eval("var game = require('game');");
  }

  // Runs `client` on its own thread; the test's thread ticks the game until the client is done.
  void WithClient(const std::function<void(DapClient&)>& client) {
    // Shared between the two threads, so it is atomic. The failure text needs no lock: the client
    // thread writes it and this thread reads it only after the join.
    std::atomic<bool> done{false};
    std::string failure;
    std::thread thread([&] {
      try {
        DapClient c(port_);
        client(c);
      } catch (const std::exception& e) {
        // An exception that left the thread function would terminate the process, so its text is
        // carried over and reported by the test's thread.
        failure = e.what();
      }
      // Set after success and failure alike, so a client that throws also ends the ticking loop.
      done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < until) {
      // A breakpoint holds this thread inside Tick, with the script still on its stack, until the
      // client lets the game go on.
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The thread uses done, failure and the caller's captured locals by reference, so it must end
    // before this function returns. After the join, tests can read what the client wrote without
    // further locking.
    thread.join();
    EXPECT_EQ(failure, "");
  }

  // The client's side of a configuration: initialize, breakpoints, configurationDone; then `when`
  // tells the test's thread to run the game code while the client goes on with `then`.
  static void Configure(DapClient& c, const json& breakpoints, std::vector<std::string> filters = {}) {
    const json init = c.Call("initialize", {{"adapterID", "keelson"}});
    EXPECT_TRUE(init["success"].get<bool>());
    EXPECT_TRUE(init["body"]["supportsConditionalBreakpoints"].get<bool>());
    // This event may come before or after the other messages; Event looks through the kept ones
    // first, so both orders work.
    c.Event("initialized");
    c.Call("attach");
    const json set = c.Call("setBreakpoints", {{"source", {{"path", "game.js"}}}, {"breakpoints", breakpoints}});
    // A breakpoint the debugger could not place in game.js would never stop, and the test would
    // only see a timeout later. Checking here shows the debugger's answer instead.
    for (const auto& b : set["body"]["breakpoints"]) EXPECT_TRUE(b["verified"].get<bool>()) << set.dump();
    // An empty filter list asks for no stops on exceptions, which is what the breakpoint tests
    // want.
    c.Call("setExceptionBreakpoints", {{"filters", filters}});
    c.Call("configurationDone");
  }

  // The top frame's line while stopped.
  static int TopLine(DapClient& c) {
    return c.Call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"][0]["line"].get<int>();
  }

  // Runs game code on the test's thread once the client asks for it.
  std::atomic<bool> go_{false};
  // Written by the runner and read by the test body, both on the test's thread. It stays empty
  // until the code has finished or thrown.
  std::string result_;
  void RunWhenAsked(const std::string& code) {
    runner_ = [this, code] {
      // The runner is called on each tick, so taking the flag and clearing it in one step makes
      // one request run the code once.
      if (!go_.exchange(false)) return;
      try {
        result_ = Eval(code);
      } catch (const ScriptError& e) {
        // The prefix keeps a thrown error apart from a returned string: an uncaught 'loose' gives
        // "threw Error: loose", while a caught one can give plain "loose".
        result_ = std::string("threw ") + e.what();
      }
    };
  }
  void Tick() {
    env->Tick();
    // The runner is empty until a test sets one. It runs after the environment's own tick, on the
    // same thread, so a stop in its code blocks this call.
    if (runner_) runner_();
  }

  std::function<void()> runner_;
  int port_ = 0;
};

TEST_F(JsDebugger, ABreakpointStopsWithTheStackLocalsAndEvaluationInTheFrame) {
  RunWhenAsked("game.run(2)");
  WithClient([&](DapClient& c) {
    Configure(c, json::array({{{"line", 3}}}));
    go_ = true;
    const json stopped = c.Event("stopped");
    EXPECT_EQ(stopped["body"]["reason"], "breakpoint");
    const json stack = c.Call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
    ASSERT_GE(stack.size(), 3u);
    EXPECT_EQ(stack[0]["name"], "add");
    EXPECT_EQ(stack[0]["line"], 3);
    EXPECT_EQ(stack[0]["source"]["path"], "game.js");
    EXPECT_EQ(stack[1]["name"], "twice");
    EXPECT_EQ(stack[1]["line"], 6);
    const json scopes = c.Call("scopes", {{"frameId", stack[0]["id"]}})["body"]["scopes"];
    ASSERT_FALSE(scopes.empty());
    EXPECT_EQ(scopes[0]["name"], "Locals") << scopes.dump();
    std::map<std::string, std::string> locals;
    const json variables = c.Call("variables", {{"variablesReference", scopes[0]["variablesReference"]}});
    for (const auto& v : variables["body"]["variables"]) locals[v["name"]] = v["value"];
    // add is called as a plain function in non-strict code, so its this is the global object,
    // shown here by its class name.
    EXPECT_EQ(locals["this"], "KeelsonGlobal");
    EXPECT_EQ(locals["a"], "2");
    EXPECT_EQ(locals["b"], "2");
    EXPECT_EQ(locals["sum"], "4");
    // With sum = 4 and b = 2 this is 4 * 10 + 2 = 42, which needs the locals of the stopped frame.
    const json evaluated = c.Call("evaluate", {{"expression", "sum * 10 + b"}, {"frameId", stack[0]["id"]}});
    EXPECT_EQ(evaluated["body"]["result"], "42");
    // n exists only in twice, so the answer 2 shows that frameId picks the frame whose variables
    // are seen.
    const json inCaller = c.Call("evaluate", {{"expression", "n"}, {"frameId", stack[1]["id"]}});
    EXPECT_EQ(inCaller["body"]["result"], "2");
    c.Call("continue", {{"threadId", 1}});
    // The same breakpoint again, for the second call of add.
    EXPECT_EQ(c.Event("stopped")["body"]["reason"], "breakpoint");
    // Both stops have to be answered before the client leaves, so that the result below comes from
    // a run the client followed to its end.
    c.Call("continue", {{"threadId", 1}});
    c.Call("disconnect");
  });
  EXPECT_EQ(result_, "8");
}

TEST_F(JsDebugger, TimeHeldAtABreakpointDoesNotCountForTheWatchdog) {
  ScriptLimits limits;
  limits.timeLimit = std::chrono::milliseconds(200);
  StartGame(limits);
  RunWhenAsked("game.run(2)");
  WithClient([&](DapClient& c) {
    Configure(c, json::array({{{"line", 3}}}));
    go_ = true;
    EXPECT_EQ(c.Event("stopped")["body"]["reason"], "breakpoint");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // three limits, held
    c.Call("continue", {{"threadId", 1}});
    EXPECT_EQ(c.Event("stopped")["body"]["reason"], "breakpoint");
    c.Call("continue", {{"threadId", 1}});
    c.Call("disconnect");
  });
  EXPECT_EQ(result_, "8");
}

// With run(1), once is 2 and the result 4. The client waits for a "stopped" event after each step
// before it asks for the line, since the response to a step does not say where it ended.
TEST_F(JsDebugger, StepsGoOverIntoAndOutOfCalls) {
  RunWhenAsked("game.run(1)");
  std::vector<int> lines;
  WithClient([&](DapClient& c) {
    Configure(c, json::array({{{"line", 6}}}));
    go_ = true;
    c.Event("stopped");
    lines.push_back(TopLine(c));  // 6
    c.Call("next", {{"threadId", 1}});
    c.Event("stopped");
    lines.push_back(TopLine(c));  // 7: over the call of add
    c.Call("stepIn", {{"threadId", 1}});
    c.Event("stopped");
    lines.push_back(TopLine(c));  // 2: into add
    c.Call("stepOut", {{"threadId", 1}});
    c.Event("stopped");
    lines.push_back(TopLine(c));  // 7: back in twice
    c.Call("continue", {{"threadId", 1}});
    c.Call("disconnect");
  });
  EXPECT_EQ(lines, (std::vector<int>{6, 7, 2, 7}));
  EXPECT_EQ(result_, "4");
}

TEST_F(JsDebugger, ConditionsAndHitCountsDecideWhetherABreakpointStops) {
  RunWhenAsked("[1, 2, 3, 4, 5].map((n) => game.run(n)).join()");
  std::vector<std::string> stops;
  WithClient([&](DapClient& c) {
    // Both limits sit on one breakpoint, and only hits that meet the condition are counted: n = 1
    // is the first and passes, n = 2 does not count, n = 3 is the second and stops.
    Configure(c, json::array({{{"line", 6}, {"condition", "n % 2 === 1"}, {"hitCondition", "2"}}}));
    go_ = true;
    // Waits for exactly two stops. With one too few, Event would run into Read's time limit and
    // the test would fail through WithClient.
    for (int i = 0; i < 2; ++i) {
      c.Event("stopped");
      const json frame = c.Call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"][0];
      stops.push_back(c.Call("evaluate", {{"expression", "n"}, {"frameId", frame["id"]}})["body"]["result"]);
      c.Call("continue", {{"threadId", 1}});
    }
    c.Call("disconnect");
  });
  // n = 1, 3, 5 meet the condition; the hit count lets the second and later ones stop.
  EXPECT_EQ(stops, (std::vector<std::string>{"3", "5"}));
  // run(n) gives 4 * n, and all five values are present, so neither the stops nor the skipped hits
  // changed the results.
  EXPECT_EQ(result_, "4,8,12,16,20");
}

// fail throws twice: 'caught', which it catches itself, and 'loose', which the evaluated code
// catches. The "all" filter stops at both although neither leaves the script.
TEST_F(JsDebugger, ExceptionsStopWhenAsked) {
  RunWhenAsked("try { game.fail(); 'no' } catch (e) { e.message }");
  std::vector<std::string> texts;
  WithClient([&](DapClient& c) {
    Configure(c, json::array(), {"all"});
    go_ = true;
    for (int i = 0; i < 2; ++i) {
      texts.push_back(c.Event("stopped")["body"]["text"]);
      c.Call("continue", {{"threadId", 1}});
    }
    c.Call("disconnect");
  });
  EXPECT_EQ(texts, (std::vector<std::string>{"Error: caught", "Error: loose"}));
  // The script's own catch still receives the error after the stop, and returns its bare message
  // without the "Error: " that the debugger's text has.
  EXPECT_EQ(result_, "loose");
}

// fail runs twice here, which makes four throws. Three are caught by some script, and only the
// 'loose' of the second call leaves the evaluated code, so exactly that one stops.
TEST_F(JsDebugger, OnlyAnExceptionNoScriptCatchesStopsForUncaught) {
  RunWhenAsked("try { game.fail(); } catch (e) {} game.fail()");
  std::vector<std::string> texts;
  WithClient([&](DapClient& c) {
    Configure(c, json::array(), {"uncaught"});
    go_ = true;
    texts.push_back(c.Event("stopped")["body"]["text"]);
    c.Call("continue", {{"threadId", 1}});
    c.Call("disconnect");
  });
  EXPECT_EQ(texts, (std::vector<std::string>{"Error: loose"}));
  // After the stop the error goes on to native code, where Eval throws it as a ScriptError and the
  // runner notes it.
  EXPECT_EQ(result_, "threw Error: loose");
}

TEST_F(JsDebugger, AnUncaughtThrowInAScriptRoutineStopsInItWithTheGameFramesAlone) {
  // Calling a generator function runs none of its body, so this only stores the routine. The throw
  // happens later, when the runner resumes it.
  Eval("require('routine').start()");
  std::string failure;
  // Replaces the usual runner, because the routine has to be resumed from native code with no
  // evaluated script beneath it.
  runner_ = [&] {
    if (!go_.exchange(false)) return;
    OneRoutineChain chain(ChainProbe::Kept());
    try {
      // The uncaught script error comes back out of this call as a C++ exception, after the client
      // has continued from the stop.
      chain.Top()->ResumeInChain(chain);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  };
  json stack;
  WithClient([&](DapClient& c) {
    Configure(c, json::array(), {"uncaught"});
    go_ = true;
    EXPECT_EQ(c.Event("stopped")["body"]["text"], "Error: adrift");
    stack = c.Call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
    c.Call("continue", {{"threadId", 1}});
    c.Call("disconnect");
  });
  // One frame is expected: the generator's own. Anything the runtime itself adds to resume it must
  // not be shown to the user.
  ASSERT_EQ(stack.size(), 1u) << stack.dump();
  EXPECT_EQ(stack[0]["name"], "thrower");
  EXPECT_EQ(stack[0]["line"], 2);
  // rfind with position 0 tests for a prefix, so the text may carry more after the message.
  EXPECT_EQ(failure.rfind("Error: adrift", 0), 0u) << failure;
  // Lets go of the routine while its environment is still alive; the static slot would otherwise
  // keep it past the end of this test.
  ChainProbe::Kept().reset();
}

TEST_F(JsDebugger, AClientThatLeavesWhileTheGameIsStoppedLetsItGoOn) {
  RunWhenAsked("game.run(5)");
  WithClient([&](DapClient& c) {
    Configure(c, json::array({{{"line", 2}}}));
    go_ = true;
    c.Event("stopped");
    c.Close();  // no disconnect request: the socket just closes
  });
  // A few more ticks are allowed in case the result is not in yet; the loop ends as soon as it is.
  for (int i = 0; i < 5 && result_.empty(); ++i) Tick();
  EXPECT_EQ(result_, "20");
  EXPECT_EQ(Eval("game.run(1)"), "4");  // its breakpoints left with it
}

// What a web page, curl, a port scan or a confused program may send. Each is closed before its body
// is read, with a warning naming why; the evaluate inside never runs.
TEST_F(JsDebugger, WhatIsNotTheProtocolIsClosedAtOnceAndRunsNothing) {
  const std::string evaluate =
      R"({"seq":1,"type":"request","command":"evaluate","arguments":{"expression":"globalThis.pwned = 1"}})";
  const std::string length = "Content-Length: " + std::to_string(evaluate.size()) + "\r\n";
  const struct {
    const char* what;
    std::string bytes;
    const char* warning;
  } cases[] = {
      {"curl's POST", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n"
                      "Content-Type: text/plain\r\n" + length + "\r\n" + evaluate,
       "sent an HTTP request (POST), not the Debug Adapter Protocol"},
      {"a browser's GET", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://example.com\r\n\r\n",
       "sent an HTTP request (GET)"},
      {"Host first", "Host: 127.0.0.1\r\n" + length + "\r\n" + evaluate,
       "sent the header field Host, as a web browser or an HTTP client does"},
      {"Origin after the length", length + "Origin: http://example.com\r\n\r\n" + evaluate,
       "sent the header field Origin, as a web browser or an HTTP client does"},
      {"another field", length + "Content-Type: application/json\r\n\r\n" + evaluate,
       "sent the header field Content-Type (only Content-Length belongs"},
      {"not a header", std::string(5000, 'x'), "sent bytes that are not a Content-Length header"},
      {"a length that is no number", "Content-Length: 1e3\r\n\r\n" + evaluate,
       "sent a Content-Length that is not a number"},
      {"a huge length", "Content-Length: 999999999999\r\n\r\n{}", "announced a message of more than 16 MiB"},
      {"a header that never ends", "Content-Length:" + std::string(5000, ' '),
       "sent a header of more than 4 KiB"},
      {"a bare line feed", "Content-Length: 2\n\n{}", "sent a header line that does not end in CR LF"},
  };
  for (const auto& c : cases) {
    testing::LogCapture log;
    bool closed = false;
    WithClient([&](DapClient& client) {
      client.SendRaw(c.bytes);
      closed = client.ClosedWithin(20000);
    });
    EXPECT_TRUE(closed) << c.what;
    const auto warnings = log.OfType(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    const std::string expected = "script debugger: the client " + std::string(c.warning);
    EXPECT_NE(warnings[0].message.find(expected), std::string::npos) << c.what << ": " << warnings[0].message;
  }
  EXPECT_EQ(Eval("typeof pwned"), "undefined");
  EXPECT_EQ(Eval("game.run(3)"), "12");
  // A proper client is still welcome.
  RunWhenAsked("game.run(1)");
  WithClient([&](DapClient& c) {
    Configure(c, json::array({{{"line", 3}}}));
    c.Call("disconnect");  // breakpoints go with the client
    go_ = true;
  });
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(result_, "4");
}

// The engine reads file names one character a byte; a client names them, and sees them, in full.
TEST_F(JsDebugger, FilesNamedBeyondAsciiTakeBreakpointsAndShowInFramesByTheirNames) {
  const char* const names[] = {"lib/\u822a\u6d77.js", "lib/\u00e9t\u00e9.js", "lib/\U0001F6A2.js"};
  std::string calls;
  for (const char* name : names) {
    loader->files[name] = "exports.sail = (n) => {\n  const knots = n * 2;\n  return knots;\n};\n";
    const std::string module = std::string(name).substr(0, std::strlen(name) - 3);
    calls += std::string(calls.empty() ? "" : " + ") + "require('" + module + "').sail(1)";
  }
  RunWhenAsked(calls);
  WithClient([&](DapClient& c) {
    c.Call("initialize", {{"adapterID", "keelson"}});
    c.Event("initialized");
    c.Call("attach");
    for (const char* name : names) {
      const json set =
          c.Call("setBreakpoints", {{"source", {{"path", name}}}, {"breakpoints", {{{"line", 3}}}}});
      EXPECT_EQ(set["body"]["breakpoints"].size(), 1u) << name;
    }
    c.Call("configurationDone");
    go_ = true;
    for (const char* name : names) {
      EXPECT_EQ(c.Event("stopped")["body"]["reason"], "breakpoint") << name;
      const json top = c.Call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"][0];
      EXPECT_EQ(top["source"]["path"], name);
      EXPECT_EQ(top["source"]["name"], std::string(name).substr(4));
      EXPECT_EQ(top["line"], 3) << name;
      c.Call("continue", {{"threadId", 1}});
    }
    c.Call("disconnect");
  });
  for (int i = 0; i < 5 && result_.empty(); ++i) Tick();
  EXPECT_EQ(result_, "6");
}

// A client that skips initialize gets the protocol's error response to every other request, no
// effect and none of the game's log; once it has sent initialize it is served.
TEST_F(JsDebugger, NothingButInitializeIsServedBeforeInitialize) {
  WithClient([&](DapClient& c) {
    for (const char* command : {"evaluate", "setBreakpoints", "pause", "threads"}) {
      const json answer = c.Call(command, {{"expression", "globalThis.early = 1"},
                                           {"source", {{"path", "game.js"}}},
                                           {"breakpoints", json::array({{{"line", 3}}})}});
      EXPECT_FALSE(answer["success"].get<bool>()) << command;
      EXPECT_EQ(answer["message"], "the first request must be initialize") << command;
    }
    engine::EngineLog::Info("logged before initialize");
    c.Call("threads");  // a round trip: the game has ticked since the line was logged
    c.Call("initialize");
    EXPECT_EQ(c.Call("evaluate", {{"expression", "typeof early"}})["body"]["result"], "\"undefined\"");
    EXPECT_EQ(c.Call("evaluate", {{"expression", "1 + 1"}})["body"]["result"], "2");
    // The game's log reaches it from its initialize on, not before.
    engine::EngineLog::Info("logged after initialize");
    std::string output;
    while (output.find("logged after initialize") == std::string::npos)
      output += c.Event("output")["body"]["output"].get<std::string>();
    EXPECT_EQ(output.find("logged before initialize"), std::string::npos) << output;
    c.Call("disconnect");
  });
  // Nor did the early setBreakpoints stay: the game runs through line 3.
  EXPECT_EQ(Eval("game.run(1)"), "4");
}

// A client that connects and sends no whole header holds the one slot for the deadline only: the
// next client is served after it.
TEST_F(JsDebugger, AHalfHeaderOrSilenceFreesTheSlotAfterTheDeadline) {
  for (const char* start : {"Content-Len", ""}) {
    testing::LogCapture log;
    DapClient holder(port_);
    holder.SendRaw(start);
    bool holderClosed = false;
    WithClient([&](DapClient& c) {
      EXPECT_TRUE(c.Call("initialize")["success"].get<bool>());  // answered once the holder is gone
      holderClosed = holder.ClosedWithin(0);
      c.Call("disconnect");
    });
    EXPECT_TRUE(holderClosed) << "'" << start << "'";
    const auto warnings = log.OfType(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u) << "'" << start << "'";
    EXPECT_EQ(warnings[0].message,
              "script debugger: the client sent no whole message header within 5 s; it is disconnected");
  }
}

// A client that stops reading while the game logs (each line an output event) is dropped once what
// waits for it passes the bound; the game's frames go on meanwhile, the host keeps no more than the
// bound, and the slot is free for the next client.
TEST_F(JsDebugger, AClientThatNeverReadsIsDroppedAtTheBoundWhileTheGameRuns) {
  testing::LogCapture log(engine::LogType::Warning);
  DapClient sleeper(port_);
  sleeper.Request("initialize");
  const std::string line(64 << 10, 'x');
  constexpr int kMostFrames = 1024;  // 64 MiB of output: the bound and every socket buffer are far below
  int frames = 0;
  auto dropped = [&] {
    for (const auto& m : log.OfType(engine::LogType::Warning))
      if (m.message.find("stopped reading") != std::string::npos) return m.message;
    return std::string();
  };
  while (frames < kMostFrames && dropped().empty()) {
    engine::EngineLog::Info(line);
    Tick();
    ++frames;
  }
  EXPECT_EQ(dropped(),
            "script debugger: the client stopped reading (more than 16 MiB waited to be sent); it is "
            "disconnected");
  EXPECT_GE(static_cast<size_t>(frames) * line.size(), debugger::DapConnection::kMaxUnsent);
  EXPECT_LT(frames, kMostFrames);
  WithClient([&](DapClient& c) {
    EXPECT_TRUE(c.Call("initialize")["success"].get<bool>());
    c.Call("disconnect");
  });
}

}  // namespace
}  // namespace keelson::js
