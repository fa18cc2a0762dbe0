// Module file names beyond ASCII come back exact everywhere the engine hands a file name back: stack
// frames (a script's own and the host's), an error's fileName for syntax errors and the host's own
// errors, with and without the compiled cache. The debugger's frames are in debugger_test.cpp.
// Left to the engine: the fileName of an Error a script makes or the engine throws (this version
// reads the name one character a byte there; their stacks are exact), and names holding whitespace.
#include <map>

#include "js_test_support.h"

namespace keelson::js {
namespace {

class MemoryCache final : public CompiledCache {
 public:
  std::optional<std::vector<uint8_t>> Find(const CompiledKey& key) override {
    auto it = entries_.find(std::string(key.file) + '|' + std::string(key.source));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  void Store(const CompiledKey& key, std::span<const uint8_t> bytes) override {
    entries_[std::string(key.file) + '|' + std::string(key.source)].assign(bytes.begin(), bytes.end());
  }

 private:
  std::map<std::string, std::vector<uint8_t>> entries_;
};

class JsFileNames : public testing::ScriptTest {};

// The file of a stack's top frame ("name@file:line:column").
constexpr const char* kFileOfTop =
    "const fileOfTop = (stack) => { const top = stack.split('\\n')[0];"
    " const end = top.lastIndexOf(':', top.lastIndexOf(':') - 1); return top.slice(top.indexOf('@') + 1, "
    "end); };";

TEST_F(JsFileNames, ANameBeyondAsciiComesBackExactFromEveryOutlet) {
  const struct {
    const char* what;
    const char* script;  // M is the module's name without ".js"
  } outlets[] = {
      {"a frame of a stack the script reads", "fileOfTop(require(M).stack())"},
      {"a frame of a stack the host reads", "HOST"},
      {"a syntax error's fileName",
       "(() => { try { require(M + '-broken'); } catch (e) { return e.fileName; } })()"},
      {"the fileName of an error the host throws",
       "(() => { try { require(M).askBadly(); } catch (e) { return e.fileName; } })()"},
      {"a frame of the host's error's stack",
       "(() => { try { require(M).askBadly(); } catch (e) { return fileOfTop(e.stack); } })()"},
  };
  const char* const names[] = {"lib/航海", "lib/été", "lib/\U0001F6A2", "lib/plain"};
  const std::shared_ptr<CompiledCache> cache = std::make_shared<MemoryCache>();
  for (const char* name : names) {
    const std::string file = std::string(name) + ".js";
    loader->files.clear();
    loader->files[file] =
        "exports.stack = () => new Error('here').stack;\n"
        "exports.fail = function fail() { throw new Error('x'); };\n"
        "exports.askBadly = () => require(5);\n";
    loader->files[std::string(name) + "-broken.js"] = "exports.a = ;\n";
    // Compiled, then decoded from the cache.
    for (const bool fromCache : {false, true}) {
      compiledCache = cache;
      Start();
      Eval(std::string(kFileOfTop) + "var M = '" + name + "';");
      for (const auto& outlet : outlets) {
        std::string seen;
        if (std::string_view(outlet.script) == "HOST") {
          try {
            Eval("require(M).fail()");
          } catch (const ScriptError& e) {
            seen = e.ScriptStack().substr(0, e.ScriptStack().find('\n'));
            seen = seen.substr(seen.find('@') + 1);
            seen = seen.substr(0, seen.rfind(':', seen.rfind(':') - 1));
          }
        } else {
          seen = Eval(outlet.script);
        }
        const std::string expected = std::string_view(outlet.what) == "a syntax error's fileName"
                                         ? std::string(name) + "-broken.js"
                                         : file;
        EXPECT_EQ(seen, expected) << outlet.what << (fromCache ? ", from the cache" : "");
      }
      EXPECT_EQ(env->Modules().fromCache, fromCache ? 1 : 0) << name;
    }
  }
}

}  // namespace
}  // namespace keelson::js
