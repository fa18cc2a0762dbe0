/*
 * Tests how require finds, runs and caches modules held in an in-memory loader, and how errors
 * name their file and line. Tests fill the loader, call Start for a fresh environment, then
 * evaluate a script and compare its string result, or the loader's record of what it was asked and
 * what was read. Module state ends with the environment, but the loader and its records live
 * through a second Start within the same test.
 */
#include "js_test_support.h"

namespace keelson::js {
namespace {

class JsModules : public testing::ScriptTest {};

TEST_F(JsModules, RequireAsksTheLoaderForTheNamePlusJs) {
  loader->files["util.js"] = "exports.answer = 42;";
  Start();
  EXPECT_EQ(Eval("require('util').answer"), "42");
  EXPECT_EQ(loader->existsAsked, std::vector<std::string>{"util.js"});
  EXPECT_EQ(loader->reads, std::vector<std::string>{"util.js"});
}

TEST_F(JsModules, NamesResolveAgainstTheRequiringModule) {
  struct Case {
    const char* from;
    const char* name;
    const char* path;
  };
  // A leading ./ or ../ starts at the folder of from, a bare name at the root. So ../../f in
  // lib/deep/a.js climbs out of deep and lib to f.js, while top/e ignores lib. The .js is added
  // only where the name lacks it.
  const Case cases[] = {
      {"lib/a.js", "./b", "lib/b.js"},
      {"lib/a.js", "../c", "c.js"},
      {"lib/a.js", "./sub/d.js", "lib/sub/d.js"},
      {"lib/a.js", "top/e", "top/e.js"},
      {"lib/deep/a.js", "../../f", "f.js"},
      {"a.js", "./g", "g.js"},
  };
  for (const Case& c : cases) {
    loader->files.clear();
    loader->files[c.from] = std::string("module.exports = require('") + c.name + "');";
    loader->files[c.path] = "module.exports = __filename + ' in ' + JSON.stringify(__dirname);";
    Start();
    std::string from = c.from;
    // Drops the .js, so lib/a.js is required as lib/a.
    from.resize(from.size() - 3);
    // A file at the root has no slash in its path, and its __dirname is the empty string.
    const std::string folder = std::string(c.path).rfind('/') == std::string::npos
                                   ? ""
                                   : std::string(c.path).substr(0, std::string(c.path).rfind('/'));
    EXPECT_EQ(Eval("require('" + from + "')"), std::string(c.path) + " in \"" + folder + "\"")
        << c.from << " " << c.name;
  }
}

TEST_F(JsModules, AModuleKnownByTwoPathsIsOneModuleOfItsOwnFolder) {
  loader->files["ui/button.js"] =
      "globalThis.buttonRuns = (globalThis.buttonRuns || 0) + 1;"
      "module.exports = { theme: require('./theme'), file: __filename, parent: require('../net/client') };";
  loader->files["ui/theme.js"] = "module.exports = 'ui theme';";
  loader->files["net/client.js"] = "module.exports = 'client in ' + __dirname;";
  // No file is stored under button.js; its id leads to ui/button.js. The module takes its folder
  // from the id, so ./theme loads ui/theme.js even when the script asked for plain button.
  loader->ids["button.js"] = "ui/button.js";
  Start();
  EXPECT_EQ(Eval("const b = require('button'); [b.theme, b.file, b.parent].join()"),
            "ui theme,ui/button.js,client in net");
  // The path ./ui/../ui/button reduces to ui/button. The const b of the earlier Eval is still in
  // scope, because top-level declarations stay with the global.
  EXPECT_EQ(Eval("require('ui/button') === require('button') && require('./ui/../ui/button') === b"), "true");
  EXPECT_EQ(Eval("buttonRuns"), "1");
  EXPECT_EQ(loader->reads, (std::vector<std::string>{"ui/button.js", "ui/theme.js", "net/client.js"}));
}

TEST_F(JsModules, ACycleAcrossFoldersSeesTheExportsAsTheyStand) {
  // world requires hud before it sets hudSaw, and hud requires world back. That inner require
  // returns the unfinished exports instead of running world again, so name is there and hudSaw is
  // not: world/undefined.
  loader->files["game/world.js"] = R"(
    exports.name = 'world';
    const hud = require('../ui/hud');
    exports.hudSaw = hud.worldName;
  )";
  loader->files["ui/hud.js"] = R"(
    const world = require('game/world');
    exports.worldName = world.name + '/' + String(world.hudSaw);
  )";
  Start();
  EXPECT_EQ(Eval("require('game/world').hudSaw"), "world/undefined");
  EXPECT_EQ(Eval("require('ui/hud') === require('./game/../ui/hud')"), "true");
}

TEST_F(JsModules, CheckModuleCompilesWithoutRunningAndNamesASyntaxErrorsFileAndLine) {
  Start();
  env->CheckModule("globalThis.ran = true;\nmodule.exports = 1;", "lib/fine.js");
  EXPECT_EQ(Eval("typeof globalThis.ran"), "undefined");
  try {
    env->CheckModule("exports.a = 1;\nexports.b = ;\n", "lib/broken.js");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "SyntaxError: expected expression, got ';'");
    // Columns count from 1: the semicolon is the 13th character of the second line. Nothing stands
    // before the @ because the frame has no function name.
    EXPECT_EQ(e.ScriptStack(), "@lib/broken.js:2:13");
  }
  EXPECT_TRUE(loader->reads.empty());
}

TEST_F(JsModules, ANameLeadingOutsideTheRootIsNotFound) {
  loader->files["a.js"] = "require('../x');";
  Start();
  // The message names the requiring module when there is one; the evaluated script is no module,
  // so the second message has no from part.
  EXPECT_EQ(ErrorOf("require('a')"),
            "Error: Cannot find module '../x' from 'a.js': it leads outside the module root");
  EXPECT_EQ(ErrorOf("require('./..')"), "Error: Cannot find module './..': it leads outside the module root");
}

// A name of a megabyte is shown by its first 200 bytes; the module is looked for by the whole name.
TEST_F(JsModules, ANotFoundMessageCutsLongNames) {
  loader->files["a.js"] = "require('../' + '\u822a'.repeat(400000));";
  Start();
  const std::string x200 = std::string(200, 'x') + "\u2026";
  std::string sails;  // 航 is three bytes: after "../", 65 fit in 200 and the 66th would not
  for (int i = 0; i < 65; ++i) sails += "\u822a";
  // The 200 bytes include the leading ../, so x200.substr(3) leaves 197 x and the ellipsis. A
  // missing file is reported with both name and path, each cut on its own.
  const struct {
    const char* script;
    std::string message;
  } cases[] = {
      {"require('x'.repeat(1 << 20))", "Error: Cannot find module '" + x200 + "' (" + x200 + ")"},
      {"require('../' + 'x'.repeat(1 << 20))",
       "Error: Cannot find module '../" + x200.substr(3) + "': it leads outside the module root"},
      {"require('a')",
       "Error: Cannot find module '../" + sails + "\u2026' from 'a.js': it leads outside the module root"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.script), c.message) << c.script;
  // The first question comes from the first case: 1048576 letters plus the three characters of
  // .js.
  EXPECT_EQ(loader->existsAsked.front().size(), (1u << 20) + 3) << "looked for by the whole name";
}

TEST_F(JsModules, ExportsAreCachedAndTheBodyRunsOnce) {
  loader->files["counter.js"] = "globalThis.runs = (globalThis.runs || 0) + 1; exports.made = {};";
  loader->files["other.js"] = "module.exports = require('./counter').made;";
  Start();
  // The script and other.js reach counter.js by different names. Comparing made by identity shows
  // that they share one exports object, not two equal ones.
  EXPECT_EQ(
      Eval("require('counter').made === require('other') && require('./counter') === require('counter')"),
      "true");
  EXPECT_EQ(Eval("runs"), "1");
  EXPECT_EQ(loader->reads.size(), 2u);
}

TEST_F(JsModules, ACycleSeesTheExportsAsTheyStand) {
  loader->files["a.js"] = R"(
    exports.early = 'a-early';
    const b = require('./b');
    exports.late = 'a-late';
    exports.fromB = b.seen;
  )";
  loader->files["b.js"] = R"(
    const a = require('./a');
    exports.seen = [a.early, String(a.late)].join();
  )";
  Start();
  // b ran while a stood between its two assignments, so early was set and late was not. String()
  // makes the gap visible, since join would turn undefined into nothing.
  EXPECT_EQ(Eval("require('a').fromB"), "a-early,undefined");
  EXPECT_EQ(Eval("require('a').late"), "a-late");
}

TEST_F(JsModules, AModuleTheLoaderDoesNotHaveIsNotFound) {
  Start();
  EXPECT_EQ(ErrorOf("require('nope')"), "Error: Cannot find module 'nope' (nope.js)");
  // The loader's no is enough: ReadFile is not called, and the message gives the path that was
  // tried in brackets.
  EXPECT_TRUE(loader->reads.empty());
}

TEST_F(JsModules, AnEmptyReadIsAModuleWithoutExports) {
  // The missing file passes the existence check and ReadFile returns an empty string, which runs
  // as a body that adds nothing to exports.
  loader->answerExists = true;  // the host's loader says yes to every path
  Start();
  EXPECT_EQ(Eval("JSON.stringify(require('ghost'))"), "{}");
}

TEST_F(JsModules, AModuleThatThrowsIsNotCached) {
  // The first run sets tries to 1 and throws. Only a second run of the body can bring tries to 2
  // and set ok, so a failed module left in the cache would show up here.
  loader->files["flaky.js"] =
      "globalThis.tries = (globalThis.tries || 0) + 1; if (tries === 1) throw new Error('first');"
      "exports.ok = true;";
  Start();
  EXPECT_EQ(ErrorOf("require('flaky')"), "Error: first");
  EXPECT_EQ(Eval("require('flaky').ok"), "true");
  EXPECT_EQ(Eval("tries"), "2");
}

TEST_F(JsModules, StacksNameTheModuleByItsDebugPath) {
  loader->files["m.js"] = "exports.fail = function fail() { throw new Error('m'); };";
  loader->files["plain.js"] = "exports.fail = function fail() { throw new Error('p'); };";
  // Only m.js gets a debug path. For plain.js the loader hands back an empty one, and the frame
  // falls back to the module's path.
  loader->debugPaths["m.js"] = "src/game/m.ts";
  Start();
  try {
    Eval("require('m').fail()");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_NE(e.ScriptStack().find("fail@src/game/m.ts:1"), std::string::npos) << e.ScriptStack();
  }
  try {
    Eval("require('plain').fail()");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_NE(e.ScriptStack().find("fail@plain.js:1"), std::string::npos) << e.ScriptStack();
  }
}

TEST_F(JsModules, AModuleBodyIsAnAnonymousFrameOfItsFile) {
  loader->files["top.js"] = "\n\nthrow new Error('at the top');";
  Start();
  try {
    Eval("require('top')");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.ScriptStack().rfind("@top.js:3:7\n", 0), 0u) << e.ScriptStack();
  }
}

TEST_F(JsModules, ModuleExportsCanBeReplaced) {
  // exports still refers to the object the module started with. Once module.exports is replaced,
  // lost lands on an object that require does not return.
  loader->files["fn.js"] = "module.exports = function () { return 'called'; }; exports.lost = true;";
  Start();
  EXPECT_EQ(Eval("require('fn')() + ' ' + require('fn').lost"), "called undefined");
}

TEST_F(JsModules, RequireNativeIsTheNativeRoot) {
  loader->files["uses.js"] = "module.exports = require('native');";
  Start();
  EXPECT_EQ(Eval("require('native') === native && require('uses') === native"), "true");
  // The single read is uses.js; the name native is answered without reading a file.
  EXPECT_TRUE(loader->reads.size() == 1u);
}

TEST_F(JsModules, TheModuleNameMustBeAString) {
  Start();
  EXPECT_EQ(ErrorOf("require(1)"), "TypeError: require: the module name must be a string");
}

// The engine closes a module's body with a brace of its own, a line past the file; a body left open is
// reported where the file ends instead.
TEST_F(JsModules, ABodyLeftOpenIsReportedWhereItsFileEnds) {
  Start();
  const char* const kOpenBody = "SyntaxError: missing } after function body";
  const struct {
    const char* source;
    const char* message;
    const char* stack;
  } cases[] = {
      {"exports.a = 1;\nfunction f() {\n", kOpenBody, "@lib/航海.js:3:1"},
      {"exports.a = 1;\nfunction f() {", kOpenBody, "@lib/航海.js:2:15"},
      {"exports.a = '船';\nif (ok) { exports.sail = '帆';", kOpenBody, "@lib/航海.js:2:30"},
      // Every line ending the engine knows counts as one.
      {"exports.a = 1;\r\nexports.b = 2;\rexports.c = 3;\u2028function f() {", kOpenBody,
       "@lib/航海.js:4:15"},
      // An error inside the file stays where it is.
      {"exports.a = 1;\rexports.b = ;\rexports.c = 3;", "SyntaxError: expected expression, got ';'",
       "@lib/航海.js:2:13"},
      // The message is the engine's, which names the brace it met.
      {"exports.a = (", "SyntaxError: expected expression, got '}'", "@lib/航海.js:1:14"},
  };
  for (const auto& c : cases) {
    try {
      env->CheckModule(c.source, "lib/航海.js");
      ADD_FAILURE() << c.source;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.source;
      EXPECT_EQ(e.ScriptStack(), c.stack) << c.source;
    }
  }
  loader->files["open.js"] = cases[0].source;
  EXPECT_EQ(Eval("(() => { try { require('open'); } catch (e) {"
                 " return e.fileName + ':' + e.lineNumber + ':' + e.columnNumber; } })()"),
            "open.js:3:0");
}

}  // namespace
}  // namespace keelson::js
