// Script text is UTF-8 end to end: module sources, evaluated chunks and strings crossing to and from
// native code.
#include "js_test_support.h"
#include "test_types.h"

namespace keelson::js {
namespace {

using engine::LogType;

class JsScriptText : public testing::ScriptTest {};

TEST_F(JsScriptText, ModuleSourcesReadAsUtf8) {
  struct Case {
    const char* what;
    const char* source;
    const char* expected;
  };
  // The lengths count UTF-16 code units, so a character outside the BMP counts as two: ⛵ is one
  // unit and 🌊 two, giving 3, and codePointAt(0) joins the pair into 127754 (0x1F30A).
  const Case cases[] = {
      {"a CJK literal", "module.exports = ['航海'.length, '航海'];", "2,航海"},
      {"accented Latin", "module.exports = 'Überfahrt café'.length;", "14"},
      {"a CJK identifier", "const 船速 = 12; module.exports = 船速 * 2;", "24"},
      {"an accented identifier", "const vélocité = 3; module.exports = vélocité;", "3"},
      {"a template string", "const n = 3; module.exports = `第${n}港 à côté`;", "第3港 à côté"},
      {"a character outside the BMP", "module.exports = ['⛵🌊'.length, '🌊'.codePointAt(0)];", "3,127754"},
      {"a leading byte-order mark", "\xEF\xBB\xBF" "module.exports = '航' + 'x'.length;", "航1"},
  };
  for (const Case& c : cases) {
    // The same file name is reused, so a case passes only if require reads the new source and not
    // the module from the round before.
    loader->files["text.js"] = c.source;
    Start();
    EXPECT_EQ(Eval("String(require('text'))"), c.expected) << c.what;
  }
  EXPECT_TRUE(log.OfType(LogType::Warning).empty());
}

TEST_F(JsScriptText, AnEvaluatedChunkReadsAsUtf8) {
  Start();
  // The value leaves the chunk through globalThis, because the next Eval is separate code that has
  // to find it by name.
  env->Evaluate("const 港 = '港口'; globalThis.result = 港 + 港.length;", "chunk");
  EXPECT_EQ(Eval("result"), "港口2");
}

// The literal is split after \x80 because a hex escape swallows all hex digits that follow, and b
// is one.
TEST_F(JsScriptText, MalformedBytesReadAsReplacementCharactersWithOneWarningNamingTheModule) {
  // A lone continuation byte, a truncated three-byte sequence and an overlong encoding of '/'.
  loader->files["broken.js"] = "module.exports = ['a\x80" "b', '\xE8\x88', '\xC0\xAF'].join('|');";
  Start();
  // The lone byte gives one replacement character and the cut-off sequence one for both its bytes,
  // while \xC0 and \xAF give one each.
  EXPECT_EQ(Eval("require('broken')"), "a\uFFFDb|\uFFFD|\uFFFD\uFFFD");
  const auto warnings = log.OfType(LogType::Warning);
  // Three broken strings share one warning. ASSERT stops here on an empty list, before warnings[0]
  // is read.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].message.find("broken.js"), std::string::npos) << warnings[0].message;
  EXPECT_NE(warnings[0].message.find("not valid UTF-8"), std::string::npos) << warnings[0].message;
}

TEST_F(JsScriptText, StringsRoundTripThroughNativeParametersAndResults) {
  Start(&testing::RegisterTestTypes);
  // Seven units: two for 航海, one each for è and the two spaces, two for 🌊.
  EXPECT_EQ(Eval("const s = '航海 è 🌊'; const back = native.TEST.Echo.String(s); [back === s, back.length]"),
            "true,7");
  EXPECT_EQ(Eval("native.TEST.Echo.Both(7, '帆')"), "7|帆");
}

TEST_F(JsScriptText, MalformedNativeTextReachesTheScriptWithReplacementCharacters) {
  Start(&testing::RegisterTestTypes);
  Eval("var cb = new native.TEST.Callbacks(); var got; cb.onRead = (text) => { got = text; };");
  // \xFF cannot occur in UTF-8, so it alone is replaced and the character after it survives as
  // got[3].
  Unwrap<testing::Callbacks>("cb")->onRead("ok\xFF" "航", {});
  EXPECT_EQ(Eval("[got.length, got.charCodeAt(2).toString(16), got[3]]"), "4,fffd,航");
}

}  // namespace
}  // namespace keelson::js
