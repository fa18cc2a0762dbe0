// The host as a user runs it: `keelson run` on a content folder of the test's own, `keelson test` and
// `keelson typings`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/test_files.h"
#include "dap_client.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;

// Starts the built keelson program as a child process and judges it from outside, by its exit
// code, its output and the files it leaves. A test writes a game into temp_ and starts it through
// Keelson, or through Run for a single bundle. Both keep the host's data folder in temp_ too, so
// tests share nothing, while several starts within one test do share their compiled scripts. The
// two debugger tests run the host on a second thread and talk to it over a loopback port
// meanwhile.
class Host : public ::testing::Test {
 protected:
  Outcome Keelson(const std::string& arguments) {
    // The arguments go into the command line as they are, so callers quote the paths in them.
    return RunProgram("env XDG_DATA_HOME=" + Quoted((temp_ / "data").string()) + " " + Quoted(KEELSON_HOST) +
                      " " + arguments);
  }
  // The options replace the default and are not added to it: a caller that passes its own has to
  // repeat --fps 0 if it wants it. The bundle is written anew on each call, over the one before.
  Outcome Run(const std::string& bundle, const std::string& options = "--fps 0") {
    WriteTestFile(temp_ / "game/bundle.js", bundle);
    return Keelson("run --content " + Quoted((temp_ / "game").string()) + " " + options);
  }

  TempDir temp_;
};

TEST_F(Host, ExitsWithTheCodeTheScriptQuitWith) {
  // Quit without an argument means 0, and the last case quits from a timer, after the entry module
  // has already returned.
  const struct {
    const char* bundle;
    int exitCode;
  } cases[] = {
      {"native.Engine.Application.Quit(7);", 7},
      {"native.Engine.Application.Quit();", 0},
      {"setTimeout(() => native.Engine.Application.Quit(3), 20);", 3},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.bundle);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.bundle << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find("Keelson stopped with exit code " + std::to_string(c.exitCode)),
              std::string::npos)
        << outcome.output;
  }
}

TEST_F(Host, AThrowingBundleIsLoggedWithFileAndLineAndTheGameRunsOn) {
  // The handler is set on the first line, before the throw on the second, and logs when the game
  // quits after its five frames. Its line in the output shows that the game outlived the error.
  // The place 2:7 is the "new" after "throw ".
  const Outcome outcome =
      Run("native.JsManager.Instance.JsOnApplicationQuit = () => native.Engine.Debug.Log('still ticking');\n"
          "throw new Error('the bundle broke');\n",
          "--frames 5 --fps 0");
  // An error in the bundle is logged but does not change the exit code.
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find(
                "[Error] JsManager: the entry module bundle failed: Error: the bundle broke\n@bundle.js:2:7"),
            std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("[Log] still ticking"), std::string::npos) << outcome.output;
}

TEST_F(Host, TheDemoLoadsItsConfigAndQuitsByItself) {
  fs::copy(KEELSON_DEMO_CONTENT_DIR, temp_ / "demo", fs::copy_options::recursive);
  // No frame limit is given, so the run ends when the demo's own script quits.
  const Outcome outcome = Keelson("run --content " + Quoted((temp_ / "demo").string()));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  for (const char* line : {"[demo] the fleet of Saltmere: Kestrel, Marram, Tidewren",
                           "[demo] an interval beat 3 times and was cleared", "[demo] quitting after"})
    EXPECT_NE(outcome.output.find(line), std::string::npos) << line << "\n" << outcome.output;
  EXPECT_EQ(outcome.output.find("[Error]"), std::string::npos) << outcome.output;
}

TEST_F(Host, ContentThatLeavesNothingToRunExitsOneBeforeTheGameStarts) {
  // Where a script could wrongly be started it logs 'the game ran', so that the missing line shows
  // the game was stopped first. In the second case the manifest labels bundle.txt as a script and
  // it takes the key bundle.js, which is already in use. In the third the bare name fits two
  // files, neither at the top level, and counts as not found.
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;
    const char* error;  // reported once
  } cases[] = {
      {"a broken manifest",
       {{"bundle.js", "native.Engine.Debug.Log('the game ran');"},
        {"content.json", "{\"rules\": [1,\n  2,, ]}"}},
       "content.json"},
      {"two scripts of one name in one folder",
       {{"bundle.js", "native.Engine.Debug.Log('the game ran');"},
        {"bundle.txt", "2"},
        {"content.json", R"({"rules": [{"glob": "*.txt", "labels": ["JS"], "type": "text"}]})"}},
       "PreloadJS: the script cache already holds the key bundle.js"},
      {"an entry module in two folders",
       {{"a/bundle.js", "native.Engine.Debug.Log('the game ran');"}, {"b/bundle.js", "2"}},
       "no script 'bundle'"},
      {"no entry module", {{"other.js", "native.Engine.Debug.Log('the game ran');"}}, "no script 'bundle'"},
  };
  for (const auto& c : cases) {
    // Files left from the case before would change this one: an old bundle.js would give "no entry
    // module" something to run.
    fs::remove_all(temp_ / "game");
    for (const auto& [name, text] : c.files) WriteTestFile(temp_ / "game" / name, text);
    const Outcome outcome = Keelson("run --fps 0 --frames 5 --content " + Quoted((temp_ / "game").string()));
    EXPECT_EQ(outcome.exitCode, 1) << c.what << "\n" << outcome.output;
    const size_t error = outcome.output.find(c.error);
    EXPECT_NE(error, std::string::npos) << c.what << "\n" << outcome.output;
    // Looks for a second report after the first. If there was no first, error + 1 wraps round to 0
    // and the search runs over the whole output, which finds nothing again, so only the check
    // above fails.
    EXPECT_EQ(outcome.output.find(c.error, error + 1), std::string::npos) << c.what << ": reported twice\n"
                                                                          << outcome.output;
    EXPECT_NE(outcome.output.find("Keelson: the game could not start"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("the game ran"), std::string::npos) << c.what << "\n" << outcome.output;
  }
}

// A game in folders: top-level, relative and bare names, a cycle across folders, one bare name in
// two folders. The same source runs loose and built into bundles.
TEST_F(Host, ModulesInFoldersResolveLooseAndBuilt) {
  // The name util exists in ui and in net, so it is asked for with its folder or by a relative
  // path, while theme is found by its bare name two folders down. In the cycle, net/client sets
  // its name and then requires game/session, which requires net/client back and gets its
  // half-filled exports: the name is there, describe is not, hence "client/undefined". describe
  // itself runs later, when both modules are complete.
  const std::pair<const char*, const char*> files[] = {
      {"bundle.js",
       "const launch = require('ui/launch');\n"
       "const parts = [launch.title, launch.button, require('net/client').describe(),\n"
       "               require('ui/util').kind, require('net/util').kind, require('theme').colour];\n"
       "native.Engine.Debug.Log('[folders] ' + parts.join(' | '));\n"
       "native.Engine.Application.Quit(0);\n"},
      {"ui/launch.js", "exports.title = 'Launch';\nexports.button = require('./widgets/button').label;\n"},
      {"ui/widgets/button.js", "exports.label = 'button of ' + require('../util').kind;\n"},
      {"ui/util.js", "exports.kind = 'ui util';\n"},
      {"ui/theme/theme.js", "exports.colour = 'teal';\n"},
      {"net/util.js", "exports.kind = 'net util';\n"},
      {"net/client.js",
       "exports.name = 'client';\nconst session = require('../game/session');\n"
       "exports.describe = () => exports.name + ' of ' + session.name + ' seeing ' + session.clientSaw;\n"},
      {"game/session.js",
       "const client = require('net/client');\nexports.name = 'session';\n"
       "exports.clientSaw = String(client.name) + '/' + String(client.describe);\n"},
  };
  for (const auto& [name, text] : files) WriteTestFile(temp_ / "src" / name, text);
  const std::string expected =
      "[folders] Launch | button of ui util | client of session seeing client/undefined | ui util | net util "
      "| teal";

  const Outcome loose = Keelson("run --fps 0 --content " + Quoted((temp_ / "src").string()));
  EXPECT_EQ(loose.exitCode, 0) << loose.output;
  EXPECT_NE(loose.output.find(expected), std::string::npos) << loose.output;

  const std::string tool = Quoted(KEELSON_CONTENT_TOOL);
  // The content tool makes the key and then builds with it. Both steps are asserted, since running
  // the built game means nothing without them.
  ASSERT_EQ(RunProgram(tool + " keygen " + Quoted((temp_ / "key").string())).exitCode, 0);
  const Outcome build =
      RunProgram(tool + " build " + Quoted((temp_ / "src").string()) + " " +
                 Quoted((temp_ / "built").string()) + " --key " + Quoted((temp_ / "key").string()));
  ASSERT_EQ(build.exitCode, 0) << build.output;
  const Outcome built = Keelson("run --fps 0 --content " + Quoted((temp_ / "built").string()));
  EXPECT_EQ(built.exitCode, 0) << built.output;
  EXPECT_NE(built.output.find(expected), std::string::npos) << built.output;
  EXPECT_EQ(built.output.find("JsLoader"), std::string::npos) << built.output;
}

// The host registers the engine's components for scenes: a scene names them and sets their fields,
// and the script reads the same fields as properties.
TEST_F(Host, AScenesEngineComponentsGetTheirFields) {
  // The values are exact in binary, so they print the same whether a field is kept as a float or a
  // double. The light is disabled, which must not keep its fields from being set.
  WriteTestFile(temp_ / "src/scenes/Harbor.scene",
                R"({"objects": [{"name": "Eye", "components": [
                     {"type": "Camera", "fields": {"orthographicSize": 7.5, "backgroundColor": [0, 0.5, 1]}},
                     {"type": "Light2D", "enabled": false, "fields": {"intensity": 0.25}}]}]})");
  // The script quits by itself after logging, and with 4 if anything in it rejects, so a failed
  // load shows in the exit code.
  WriteTestFile(temp_ / "src/bundle.js",
                "(async () => {\n"
                "  await native.Keelson.ResourceManager.LoadScene('scenes/Harbor.scene', native.Engine.SceneLoadMode.Single);\n"
                "  const eye = native.Engine.SceneObject.Find('Eye');\n"
                "  const camera = eye.GetComponentAt(0), light = eye.GetComponentAt(1);\n"
                "  native.Engine.Debug.Log('[scene] ' + [camera instanceof native.Engine.Camera, camera.orthographicSize,\n"
                "    camera.backgroundColor.g, light.intensity, light.enabled].join(' '));\n"
                "  native.Engine.Application.Quit(0);\n"
                "})().catch(e => { native.Engine.Debug.Log('[scene] ' + e); native.Engine.Application.Quit(4); });\n");
  // The frame limit ends the run should the promise never settle. Such a run can still exit with
  // 0, so the logged line is the real proof.
  const Outcome outcome = Keelson("run --fps 0 --frames 100 --content " + Quoted((temp_ / "src").string()));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("[scene] true 7.5 0.5 0.25 false"), std::string::npos) << outcome.output;
}

TEST_F(Host, TraceNamesTheScriptCallsOfEveryFrame) {
  const fs::path trace = temp_ / "trace.json";
  const Outcome outcome =
      Run("native.JsManager.Instance.JsOnUpdate = function onUpdate() {\n"
          "  native.Engine.Profiler.Begin('steering');\n"
          "  native.Engine.Profiler.End();\n"
          "};\n"
          "setTimeout(function later() {}, 0);\n",
          "--fps 0 --frames 10 --trace " + Quoted(trace.string()));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  std::ifstream in(trace);
  // Malformed JSON or a missing traceEvents throws here and fails the test.
  const nlohmann::json events = nlohmann::json::parse(in).at("traceEvents");
  std::set<std::string> names;
  for (const auto& e : events) names.insert(e.at("name").get<std::string>());
  std::set<std::string> threads;
  // Events of phase "M" are the trace format's metadata, which carry the names given to threads in
  // args.name.
  for (const auto& e : events)
    if (e.at("ph") == "M") threads.insert(e.at("args").at("name").get<std::string>());
  // The scripts were read by the content system's reader threads, which show under their names.
  for (const char* name : {"evaluate chunk", "onUpdate (bundle.js:1)", "timer: later (bundle.js:5)", "steering",
                           "Component OnFrame", "Light2D lights", "Frame", "content reader"})
    EXPECT_TRUE(names.count(name)) << name;
  EXPECT_TRUE(threads.count("main"));
  // Whichever of the pool's threads took the jobs.
  EXPECT_TRUE(std::any_of(threads.begin(), threads.end(),
                          [](const std::string& name) { return name.starts_with("content reader "); }))
      << "threads named in the trace: " << threads.size();

  // The folder for the trace does not exist. The exit code is 2, apart from the 1 for content that
  // cannot be started.
  const Outcome unwritable = Run("", "--frames 1 --trace " + Quoted((temp_ / "no/such/folder/t.json").string()));
  EXPECT_EQ(unwritable.exitCode, 2) << unwritable.output;
  EXPECT_NE(unwritable.output.find("cannot be written"), std::string::npos) << unwritable.output;
}

// The second start takes the modules' and the engine's compiled form from the folder the first one
// filled; a damaged entry is compiled again and replaced.
TEST_F(Host, TheNextStartUsesTheCompiledScriptsAndReplacesADamagedOne) {
  // With the bundle this makes two modules, which is the total of both numbers in each expected
  // count.
  WriteTestFile(temp_ / "game/lib/sum.js", "exports.sum = (a, b) => a + b;\n");
  const std::string bundle =
      "native.Engine.Debug.Log('[cache] ' + require('lib/sum').sum(20, "
      "22));\nnative.Engine.Application.Quit(0);\n";
  enum class Damage { None, AModule, TheEngineCode };
  // The starts share one data folder and depend on their order. The first fills it and the second
  // reads everything from it. The third finds one module's entry damaged, the fourth the engine's.
  // That the fourth takes both modules from the cache shows that the third replaced the bad entry,
  // and the fifth shows the same for the engine's.
  const struct {
    const char* counts;
    bool engineCodeFromCache;
    Damage damage;
  } starts[] = {
      {"JsManager: modules started: 2 compiled, 0 from the compiled cache", false, Damage::None},
      {"JsManager: modules started: 0 compiled, 2 from the compiled cache", true, Damage::None},
      {"JsManager: modules started: 1 compiled, 1 from the compiled cache", true, Damage::AModule},
      {"JsManager: modules started: 0 compiled, 2 from the compiled cache", false, Damage::TheEngineCode},
      {"JsManager: modules started: 0 compiled, 2 from the compiled cache", true, Damage::None},
  };
  // Keelson sets XDG_DATA_HOME to temp_/data, and the host keeps its files under keelson in there.
  const fs::path folder = temp_ / "data/keelson/compiled-scripts";
  for (const auto& start : starts) {
    if (start.damage != Damage::None) {
      // The engine's entry is far larger than the two small modules'.
      std::vector<fs::path> entries{fs::directory_iterator(folder), fs::directory_iterator()};
      // Two modules and the engine's code. The count is asserted before front and back are used to
      // pick an entry.
      ASSERT_EQ(entries.size(), 3u);
      std::sort(entries.begin(), entries.end(),
                [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
      // Either module will do for front, as the expected count is the same for both.
      const fs::path entry = start.damage == Damage::AModule ? entries.front() : entries.back();
      std::string bytes = ReadTestFile(entry);
      // XOR with a value other than zero is sure to change the byte, and the file keeps its
      // length.
      bytes[bytes.size() / 2] ^= 0x5a;
      WriteTestFile(entry, bytes);
    }
    const Outcome outcome = Run(bundle);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("[cache] 42"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(start.counts), std::string::npos) << start.counts << "\n" << outcome.output;
    // Compares two truth values, so the phrase is required where the engine's code should come
    // from the cache and forbidden where it should not.
    EXPECT_EQ(
        outcome.output.find("; the engine's built-in code from the compiled cache") != std::string::npos,
        start.engineCodeFromCache)
        << outcome.output;
    // The warning has to appear in the starts that follow damage and in no other.
    EXPECT_EQ(outcome.output.find("is damaged or was not written by this host; the module is compiled again") !=
                  std::string::npos,
              start.damage != Damage::None)
        << outcome.output;
  }
}

// An editor's session with `keelson run --debug-wait`: the start waits for the client's breakpoints,
// the game stops in the bundle with the path of the file on disk, and goes on once told to.
TEST_F(Host, AnEditorStopsTheGameAtABreakpointInItsContentFolder) {
  WriteTestFile(temp_ / "game/bundle.js",
                "const greeting = 'ahoy';\n"
                "console.log(greeting + ' from the bundle');\n"
                "native.Engine.Application.Quit(0);\n");
  // Chosen before the start, because the host and the client both need to know the number.
  const int port = FreeLoopbackPort();
  // Written by the host's thread and read here after join, which is what makes the access free of
  // a race.
  Outcome outcome{};
  std::thread host([&] {
    outcome = Keelson("run --fps 0 --content " + Quoted((temp_ / "game").string()) + " --debug-port " +
                      std::to_string(port) + " --debug-wait");
  });
  // Symbolic links in the temporary path are resolved, so that the text can equal the path the
  // debugger reports for the stopped frame.
  const std::string file = fs::weakly_canonical(temp_ / "game/bundle.js").generic_string();
  // An exception that left this test with the thread still running would end the whole test
  // program, so it is caught and turned into a failure. For the same reason the checks inside are
  // EXPECT: an ASSERT would return past the join.
  try {
    js::testing::DapClient c(port);
    c.Call("initialize");
    c.Call("attach");
    // The bundle is not loaded yet: the breakpoint is confirmed once it is.
    const auto set = c.Call("setBreakpoints", {{"source", {{"path", file}}}, {"breakpoints", {{{"line", 2}}}}});
    EXPECT_FALSE(set["body"]["breakpoints"][0]["verified"].get<bool>()) << set.dump();
    // Ends the wait that --debug-wait asks for, so the breakpoint has to be set before it. The
    // bundle loads after this, and the breakpoint event then confirms the same id as verified.
    c.Call("configurationDone");
    const auto confirmed = c.Event("breakpoint")["body"]["breakpoint"];
    EXPECT_EQ(confirmed["id"], set["body"]["breakpoints"][0]["id"]);
    EXPECT_TRUE(confirmed["verified"].get<bool>());
    EXPECT_EQ(c.Event("stopped")["body"]["reason"], "breakpoint");
    const auto frame = c.Call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"][0];
    EXPECT_EQ(frame["source"]["path"], file);
    EXPECT_EQ(frame["line"], 2);
    EXPECT_EQ(c.Call("evaluate", {{"expression", "greeting.length"}, {"frameId", frame["id"]}})["body"]["result"], "4");
    c.Call("continue", {{"threadId", 1}});
    // The game's log reaches the editor as output events.
    while (c.Event("output")["body"]["output"].get<std::string>().find("ahoy from the bundle") == std::string::npos) {
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  host.join();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("ahoy from the bundle"), std::string::npos) << outcome.output;
}

// A development build's debugger is on by default and unauthenticated, so what reaches its port from
// a web page or curl must not run: the POST that would write a file is closed unread, while an
// editor that speaks the protocol still evaluates (and ends the run).
TEST_F(Host, TheDebuggerClosesHttpRequestsUnreadAndServesAnEditor) {
  // The timer is a fallback: should the editor not end the run, the host still stops after a
  // minute and the join returns. Its exit code 3 then differs from the 0 the editor quits with.
  WriteTestFile(temp_ / "game/bundle.js", "setTimeout(() => native.Engine.Application.Quit(3), 60000);\n");
  const int port = FreeLoopbackPort();
  Outcome outcome{};
  std::thread host([&] {
    outcome = Keelson("run --fps 0 --content " + Quoted((temp_ / "game").string()) + " --debug-port " +
                      std::to_string(port));
  });
  auto evaluate = [](const fs::path& file) {
    // dump() writes the path as a quoted and escaped JSON string, which is also a valid string in
    // the script.
    const std::string expression =
        "native.GameUtility.SafeWriteAllText(" + nlohmann::json(file.string()).dump() + ", 'pwned')";
    return nlohmann::json{{"seq", 1}, {"type", "request"}, {"command", "evaluate"},
                          {"arguments", {{"expression", expression}}}}
        .dump();
  };
  const std::string body = evaluate(temp_ / "pwned.txt");
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // As curl -X POST -H 'Content-Type: text/plain' --data BODY sends it, and as a page's fetch() does
  // (a text/plain POST needs no preflight).
  auto post = [&](const std::string& headers) {
    // The POST ends with a Content-Length line, an empty line and the JSON, which is just how a
    // debug adapter message is framed. A reader that skipped the lines before it would find a
    // complete evaluate request, so the host has to recognise the request by its start.
    return "POST / HTTP/1.1\r\nHost: " + address + "\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const struct {
    const char* what;
    std::string request;
  } requests[] = {
      {"curl", post("User-Agent: curl/7.88.1\r\nAccept: */*\r\nContent-Type: text/plain\r\n")},
      {"a browser", post("Origin: http://example.com\r\nContent-Type: text/plain;charset=UTF-8\r\n")},
  };
  try {
    for (const auto& r : requests) {
      // A connection for each request, since the host is expected to close it.
      js::testing::DapClient c(port);
      c.SendRaw(r.request);
      EXPECT_TRUE(c.ClosedWithin(20000)) << r.what;
    }
    js::testing::DapClient editor(port);
    editor.Call("initialize");
    // The same expression as in the POST, with another file. As it works here, a missing pwned.txt
    // means that the POST was not evaluated, not that the expression fails.
    const auto written = editor.Call("evaluate", nlohmann::json::parse(evaluate(temp_ / "editor.txt"))["arguments"]);
    EXPECT_TRUE(written["success"].get<bool>()) << written.dump();
    // The answer to the request that ends the run still reaches the editor.
    const auto quit = editor.Call("evaluate", {{"expression", "native.Engine.Application.Quit(0)"}});
    EXPECT_TRUE(quit["success"].get<bool>()) << quit.dump();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  host.join();
  // 0 comes from the editor's Quit; the bundle's own timer would have given 3.
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_FALSE(fs::exists(temp_ / "pwned.txt"));
  EXPECT_TRUE(fs::exists(temp_ / "editor.txt"));
  size_t refused = 0;
  const std::string warning = "script debugger: the client sent an HTTP request (POST)";
  // Counts the warnings by searching on from one past the last find: one for each of the two
  // requests.
  for (size_t at = outcome.output.find(warning); at != std::string::npos; at = outcome.output.find(warning, at + 1))
    ++refused;
  EXPECT_EQ(refused, 2u) << outcome.output;
}

TEST_F(Host, ScriptTestsReportEachTestAndFailWhenOneFails) {
  // One test passes at once, one passes when its promise resolves and one fails by rejecting. A
  // file without test functions counts as a failure too, which makes 2 passed and 2 failed.
  WriteTestFile(temp_ / "tests/sums.test.js",
                "exports['adds'] = () => { if (1 + 1 !== 2) throw new Error('no'); };\n"
                "exports['waits'] = () => new Promise((resolve) => setTimeout(resolve, 5));\n"
                "exports['breaks'] = async () => { throw new Error('on purpose'); };\n");
  WriteTestFile(temp_ / "tests/empty.test.js", "exports.value = 1;\n");
  // Files are reported by their path below the root, here temp_, hence "tests/sums.test.js".
  const Outcome outcome =
      Keelson("test --root " + Quoted(temp_.Path().string()) + " " + Quoted((temp_ / "tests").string()));
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  for (const char* line : {"FAIL tests/empty.test.js: (the file)\n       it exports no test functions",
                           "ok   tests/sums.test.js: adds", "ok   tests/sums.test.js: waits",
                           "FAIL tests/sums.test.js: breaks\n       Error: on purpose", "2 passed, 2 failed"})
    EXPECT_NE(outcome.output.find(line), std::string::npos) << line << "\n" << outcome.output;

  // This file lies one level above the root given to the run. That is refused with 2, where a
  // failing test gives 1.
  WriteTestFile(temp_ / "outside.test.js", "exports.t = () => {};\n");
  const Outcome outside = Keelson("test --root " + Quoted((temp_ / "tests").string()) + " " +
                                  Quoted((temp_ / "outside.test.js").string()));
  EXPECT_EQ(outside.exitCode, 2) << outside.output;
  EXPECT_NE(outside.output.find("is outside the module root"), std::string::npos) << outside.output;
}

// A syntax error's stack only reaches the require that met it; the report names the file's own place.
TEST_F(Host, ScriptTestsNameWhereATestFileFailsToParse) {
  WriteTestFile(temp_ / "broken/semi.test.js", "exports.a = () => {};\nexports.b = ;\n");
  WriteTestFile(temp_ / "broken/open.test.js", "exports.a = () => {\n  const \u8239 = '\u5e06';\n");
  // Named beyond ASCII: the place and the stack name the file as it is.
  WriteTestFile(temp_ / "broken/\u822a\u6d77.test.js", "exports.a = ;\n");
  WriteTestFile(temp_ / "broken/\u5e06.test.js", "exports.t = () => {\n  throw new Error('x');\n};\n");
  const Outcome outcome =
      Keelson("test --root " + Quoted(temp_.Path().string()) + " " + Quoted((temp_ / "broken").string()));
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  for (const char* report : {"FAIL broken/semi.test.js: (loading the file)\n"
                             "       SyntaxError: expected expression, got ';'\n"
                             "       @broken/semi.test.js:2:13\n",
                             "FAIL broken/open.test.js: (loading the file)\n"
                             "       SyntaxError: missing } after function body\n"
                             "       @broken/open.test.js:3:1\n",
                             "FAIL broken/\u822a\u6d77.test.js: (loading the file)\n"
                             "       SyntaxError: expected expression, got ';'\n"
                             "       @broken/\u822a\u6d77.test.js:1:13\n",
                             "FAIL broken/\u5e06.test.js: t\n"
                             "       Error: x\n"
                             "       exports.t@broken/\u5e06.test.js:2:9\n"})
    EXPECT_NE(outcome.output.find(report), std::string::npos) << report << "\n" << outcome.output;
}

TEST_F(Host, TypingsDeclareEveryRegisteredType) {
  const fs::path out = temp_ / "keelson.d.ts";
  const Outcome outcome = Keelson("typings " + Quoted(out.string()));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  const std::string typings = ReadTestFile(out);
  for (const char* part : {"class JsManager", "class Vector3", "class GlobalSceneBehavior",
                           "class ResourceManager", "jscache: { [path: string]: string }"})
    EXPECT_NE(typings.find(part), std::string::npos) << part;
  // Without a file name the declarations go to the output. Comparing the first 200 characters is
  // enough to show that it is the same text.
  EXPECT_EQ(Keelson("typings").output.substr(0, 200), typings.substr(0, 200));
}

// TypeScript's strictest checks accept the declarations and a game script written against them.
TEST_F(Host, TypingsPassTheTypeScriptCompilerInStrictMode) {
  // The skip returns from the test, so nothing below runs on a machine without tsc.
  if (RunProgram("command -v tsc").exitCode != 0) GTEST_SKIP() << "tsc is not installed (Debian node-typescript)";
  const fs::path typings = temp_ / "keelson.d.ts";
  ASSERT_EQ(Keelson("typings " + Quoted(typings.string())).exitCode, 0);
  // The declared types do the testing: tsc rejects the script if, for example, channel.Id is not a
  // bigint or errorCallback does not accept null.
  WriteTestFile(temp_ / "game.ts",
                "const key: string = native.Engine.Preferences.GetString('languageStoreKey_launchPage');\n"
                "native.Engine.Debug.Log('\u822a\u6d77 ' + key);\n"
                "const channel = native.Keelson.TService.Instance.GetChannel();\n"
                "channel.readCallback = (payload: ArrayBuffer) => native.Engine.Debug.Log(String(payload.byteLength));\n"
                "channel.errorCallback = null;\n"
                "const id: bigint = channel.Id;\n"
                "const bytes: Uint8Array = new TextEncoder().encode(btoa(atob('aGk=')));\n"
                "const text: string = new TextDecoder('utf-8', { fatal: true }).decode(bytes, { stream: true });\n"
                "const copy: { n: number } = structuredClone({ n: performance.now() });\n"
                "queueMicrotask(() => console.log(text, copy.n));\n"
                "clearTimeout(setTimeout((n: number) => console.warn(n), 10, 1));\n"
                "const util = require('lib/util');\n");
  // The host is no browser: the language's own library and the typings, without the DOM's.
  const Outcome tsc = RunProgram("tsc --strict --target es2020 --lib es2020 --noEmit " + Quoted(typings.string()) + " " +
                                 Quoted((temp_ / "game.ts").string()));
  EXPECT_EQ(tsc.exitCode, 0) << tsc.output;
}

// The demo's editor set-up: its committed declarations are the host's, and its scripts pass.
TEST_F(Host, TheDemosTypingsAreCurrentAndItsScriptsPassTheChecks) {
  const fs::path demo = KEELSON_DEMO_CONTENT_DIR;
  const fs::path fresh = temp_ / "keelson.d.ts";
  ASSERT_EQ(Keelson("typings " + Quoted(fresh.string())).exitCode, 0);
  // Checked before the skip, so stale declarations are found without tsc as well. Comparing inside
  // EXPECT_TRUE keeps a failure to the advice below instead of printing both files.
  EXPECT_TRUE(ReadTestFile(demo / "keelson.d.ts") == ReadTestFile(fresh))
      << "content/demo/keelson.d.ts is stale: run `build/dev/apps/keelson/keelson typings "
         "content/demo/keelson.d.ts` and commit it";
  if (RunProgram("command -v tsc").exitCode != 0) GTEST_SKIP() << "tsc is not installed (Debian node-typescript)";
  const Outcome tsc = RunProgram("tsc -p " + Quoted((demo / "jsconfig.json").string()));
  EXPECT_EQ(tsc.exitCode, 0) << tsc.output;
}

// A newcomer's plain JavaScript game, with the demo's jsconfig.json: it type-checks, it runs, and the
// checks catch what a newcomer gets wrong.
TEST_F(Host, APlainJavaScriptGamePassesTheChecksAndItsFaultsAreCaught) {
  if (RunProgram("command -v tsc").exitCode != 0) GTEST_SKIP() << "tsc is not installed (Debian node-typescript)";
  const fs::path game = temp_ / "game";
  fs::create_directories(game);
  // The declarations go next to jsconfig.json in the game's folder, since this is where the checks
  // get the types of native from.
  ASSERT_EQ(Keelson("typings " + Quoted((game / "keelson.d.ts").string())).exitCode, 0);
  fs::copy_file(fs::path(KEELSON_DEMO_CONTENT_DIR) / "jsconfig.json", game / "jsconfig.json");
  // The JSDoc comments give tsc the types in plain JavaScript. The parameter type and the null
  // check on root are needed by the faults tried at the end of the test.
  WriteTestFile(game / "hud.js",
                "// The score, in a UI label that fades in.\n"
                "const { UI } = native;\n"
                "\n"
                "/**\n"
                " * @param {string} text\n"
                " * @returns {KeelsonNative.UI.TextField}\n"
                " */\n"
                "exports.showScore = function showScore(text) {\n"
                "  const label = new UI.TextField();\n"
                "  label.text = text;\n"
                "  label.SetSize(300, 40);\n"
                "  const root = UI.Root.Inst;\n"
                "  if (root) root.AddChild(label);\n"
                "  label.alpha = 0;\n"
                "  label.TweenFade(1, 0.5);\n"
                "  return label;\n"
                "};\n");
  // The async function waits until a Space has raised score to 1. It then logs text that went
  // through the encoder, atob and structuredClone, and quits after a further 50 ms, which leaves
  // the microtask time to log.
  const std::string bundle =
      "// A boat sailing to where the screen is touched; Space scores, the arrows steer.\n"
      "const hud = require('hud');\n"
      "const { SceneObject, Camera, Input, Vector3, Time, Application } = native.Engine;\n"
      "\n"
      "Camera.AddTo(SceneObject.Create('Main Camera'));\n"
      "const boat = SceneObject.Create('Boat');\n"
      "const label = hud.showScore('\u5f97\u5206 0');\n"
      "let score = 0;\n"
      "/** @type {KeelsonNative.Engine.Vector3 | null} */\n"
      "let target = null;\n"
      "\n"
      "native.JsManager.Instance.JsOnUpdate = () => {\n"
      "  for (let i = 0; i < Input.touchCount; i++) {\n"
      "    const touch = Input.GetTouch(i);\n"
      "    if (touch.phase === 'Began') target = new Vector3(touch.position.x / 100, touch.position.y / 100, 0);\n"
      "  }\n"
      "  if (Input.GetKeyDown('Space')) {\n"
      "    score += 1;\n"
      "    label.text = '\u5f97\u5206 ' + score;\n"
      "    console.log(label.text);\n"
      "  }\n"
      "  const at = boat.transform.position;\n"
      "  if (Input.GetKey('Left')) boat.transform.position = new Vector3(at.x - Time.deltaTime, at.y, 0);\n"
      "  if (target) boat.transform.position = new Vector3((at.x + target.x) / 2, (at.y + target.y) / 2, 0);\n"
      "};\n"
      "\n"
      "/** @param {number} ms */\n"
      "const sleep = (ms) => /** @type {Promise<void>} */ (new Promise((resolve) => setTimeout(resolve, ms)));\n"
      "\n"
      "// Waits for the replayed Space however slowly the frames come, then reports and quits.\n"
      "(async () => {\n"
      "  while (score === 0) await sleep(10);\n"
      "  const bytes = new TextEncoder().encode('\u822a\u6d77 ' + score);\n"
      "  const copy = structuredClone({ score, at: performance.now() });\n"
      "  queueMicrotask(() => console.log(new TextDecoder().decode(bytes), atob(btoa('ok')), copy.score));\n"
      "  const id = setInterval(() => {}, 5);\n"
      "  clearInterval(id);\n"
      "  await sleep(50);\n"
      "  Application.Quit(0);\n"
      "})().catch((e) => console.error(String(e)));\n";
  const fs::path script = game / "bundle.js";
  WriteTestFile(script, bundle);
  const std::string check = "tsc -p " + Quoted((game / "jsconfig.json").string());
  // The unchanged game has to pass first, or the errors below could have some other cause.
  const Outcome clean = RunProgram(check);
  EXPECT_EQ(clean.exitCode, 0) << clean.output;

  // Space goes down once, so GetKeyDown counts once and the score ends at 1.
  WriteTestFile(temp_ / "keys.txt", "2 key down Space\n3 key up Space\n4 touch began 0 300 400\n");
  // No frame limit here either: without the replayed Space the script would not reach its Quit.
  const Outcome run = Keelson("run --content " + Quoted(game.string()) + " --fps 60 --input " +
                              Quoted((temp_ / "keys.txt").string()));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("\u5f97\u5206 1"), std::string::npos) << run.output;
  // The decoded text with the score, then 'ok' after a round trip through btoa and atob, then the
  // score from the cloned object.
  EXPECT_NE(run.output.find("\u822a\u6d77 1 ok 1"), std::string::npos) << run.output;

  // Each entry puts one mistake in place of a piece of the game: a key name that does not exist, a
  // null check left out, a number for a string, and a browser global the host does not have. The
  // from texts must match the sources above exactly.
  const struct {
    const char* from;
    const char* to;
    const char* error;
  } faults[] = {
      {"GetKeyDown('Space')", "GetKeyDown('Enter')", "'\"Enter\"' is not assignable to parameter of type 'KeyName'"},
      {"if (root) root.AddChild(label);", "root.AddChild(label);", "possibly 'null'"},
      {"hud.showScore('\u5f97\u5206 0')", "hud.showScore(0)", "'number' is not assignable to parameter of type 'string'"},
      {"console.log(label.text);", "document.title = label.text;", "Cannot find name 'document'"},
  };
  for (const auto& f : faults) {
    // The null check is the one piece that stands in hud.js; a new fault in that file has to be
    // covered by this test as well.
    const bool inHud = std::string(f.from).starts_with("if (root)");
    const fs::path file = inHud ? game / "hud.js" : script;
    const std::string original = ReadTestFile(file);
    std::string faulty = original;
    const size_t at = faulty.find(f.from);
    // Stops before anything is written if the game no longer contains the piece; replace would
    // throw at npos.
    ASSERT_NE(at, std::string::npos) << f.from;
    faulty.replace(at, std::string(f.from).size(), f.to);
    WriteTestFile(file, faulty);
    const Outcome tsc = RunProgram(check);
    EXPECT_NE(tsc.exitCode, 0) << f.to;
    EXPECT_NE(tsc.output.find(f.error), std::string::npos) << f.to << "\n" << tsc.output;
    // Put back, so that the next case has its own fault and no other.
    WriteTestFile(file, original);
  }
}

}  // namespace
}  // namespace keelson::testing
