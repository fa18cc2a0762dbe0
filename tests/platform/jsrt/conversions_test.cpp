/*
 * Checks how values change as they cross between script and native code: numbers, BigInts,
 * strings, optionals, byte buffers and native exceptions. SetUp registers the test types and binds
 * the script global E; the tests then evaluate short scripts and compare the text or the error
 * that comes back. Scripts of one test share an environment, so a `var` from one Eval serves the
 * next.
 */
#include <sstream>

#include "js_test_support.h"
#include "test_types.h"

namespace keelson::js {
namespace {

class JsConversions : public testing::ScriptTest {
 protected:
  void SetUp() override {
    Start(&testing::RegisterTestTypes);
    Eval("var E = native.TEST.Echo;");
  }
};

TEST_F(JsConversions, ValuesRoundTripAtTheirEdges) {
  const struct {
    const char* script;
    const char* result;
  } cases[] = {
      {"const u = E.Unsigned(4294967295); typeof u + ' ' + u", "number 4294967295"},
      {"E.Unsigned(-1)", "4294967295"},
      {"E.Signed(2147483648)", "-2147483648"},
      {"E.Signed(-7.9)", "-7"},
      {"const l = E.Long(-5n); typeof l + ' ' + l", "bigint -5"},
      {"E.Long(-9223372036854775808n)", "-9223372036854775808"},
      {"E.UnsignedLong(18446744073709551615n)", "18446744073709551615"},
      {"E.Long(3)", "3"},
      {"E.Double(0.1)", "0.1"},
      {"E.Double(NaN)", "NaN"},
      {"E.Bool(0)", "false"},
      {"E.String(null) === '' && E.String(undefined) === ''", "true"},
      {"E.String('h\\u00e9llo \\u2192 \\ud83d\\ude00') === 'h\\u00e9llo \\u2192 \\ud83d\\ude00'", "true"},
      {"E.String(12)", "12"},
      {"E.Optional(null) === null && E.Optional(undefined) === null", "true"},
      {"E.Optional('x')", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.script), c.result) << c.script;
}

TEST_F(JsConversions, SixtyFourBitIntegersOutOfRangeOrInexactAreRangeErrors) {
  EXPECT_EQ(ErrorOf("E.Long(2n ** 63n)"), "RangeError: Long: BigInt is out of the range of a 64-bit integer");
  EXPECT_EQ(ErrorOf("E.UnsignedLong(-1n)"),
            "RangeError: UnsignedLong: BigInt is out of the range of an unsigned 64-bit integer");
  // 2 ** 60 would fit in 64 bits, but above 2^53 a double skips integers, so a number that large
  // may have been rounded before it arrived.
  EXPECT_EQ(ErrorOf("E.Long(2 ** 60)"),
            "RangeError: Long: number is not an integer a 64-bit integer can hold exactly; pass a BigInt");
  EXPECT_EQ(ErrorOf("E.Long('3')"), "TypeError: Long: expected a BigInt, got a string");
}

TEST_F(JsConversions, ANegativeChannelIdComesBackAsTheSameBigInt) {
  Eval("var service = new native.Keelson.TService(); var channel = service.Create(-4611686018427125760n);");
  EXPECT_EQ(Eval("typeof channel.Id + ' ' + (channel.Id < 0n)"), "bigint true");
  // `===` asks for the very same script object, not a second wrapper of the same channel.
  EXPECT_EQ(Eval("service.GetChannel(channel.Id) === channel"), "true");
  EXPECT_EQ(Eval("service.Remove(channel.Id)"), "true");
  EXPECT_EQ(Eval("service.Remove(channel.Id)"), "false");
}

// Each side writes to its own bytes after the crossing: original[0] = 99 must not reach the stored
// copy, nor out[1] = 77 a later Load.
TEST_F(JsConversions, ByteBuffersAreCopiedBothWays) {
  Eval(R"(
    var buffers = new native.TEST.Buffers();
    var original = new Uint8Array([1, 2, 3]);
    buffers.Store(original.buffer);
    original[0] = 99;
  )");
  EXPECT_EQ(Eval("new Uint8Array(buffers.Load()).join()"), "1,2,3");
  EXPECT_EQ(
      Eval("const out = buffers.Load(); new Uint8Array(out)[1] = 77; new Uint8Array(buffers.Load()).join()"),
      "1,2,3");
  EXPECT_EQ(Eval("buffers.Load() instanceof ArrayBuffer && buffers.Load() !== buffers.Load()"), "true");
  Eval("buffers.Store(new Uint8Array([5, 6, 7, 8]).subarray(1, 3));");  // a view gives the bytes it views
  // The end index of subarray is exclusive, so the view covers 6 and 7; taking its whole
  // underlying buffer would give 5,6,7,8.
  EXPECT_EQ(Eval("new Uint8Array(buffers.Load()).join()"), "6,7");
  EXPECT_EQ(ErrorOf("buffers.Store('bytes')"), "TypeError: Store: expected an ArrayBuffer, got a string");
}

TEST_F(JsConversions, ANativeFailureReachesTheScriptWithItsMessageAndItsFramesApart) {
  std::vector<std::pair<std::string, std::string>> told;  // what the host would log at debug level
  // The views are copied into strings here because the test reads them after the callback has
  // returned.
  onNativeFailure = [&](std::string_view message, std::string_view frames) { told.emplace_back(message, frames); };
  Start(&testing::RegisterTestTypes);
  // The first Send must succeed, or this Eval would throw; the later failure is thus due to
  // Dispose alone.
  Eval("var channel = new native.Keelson.TChannel(7n); channel.Send(new ArrayBuffer(2)); channel.Dispose();");
  const std::string message = Eval(R"(
    var caught = null;
    try { channel.Send(new ArrayBuffer(2)); } catch (e) { caught = e; }
    (caught instanceof Error) + ' ' + caught.message
  )");
  EXPECT_EQ(message, "true native exception: the channel is disposed");
  const std::string frames = Eval("caught.nativeStack");
  // Short function names, one a line, from the member's glue outwards; never an address.
  EXPECT_EQ(frames.rfind("keelson::js::detail::Trampoline<...>\n", 0), 0u) << frames;
  EXPECT_NE(frames.find("keelson::js::testing::ScriptTest::Eval\n"), std::string::npos) << frames;
  EXPECT_EQ(frames.find("0x"), std::string::npos) << frames;
  std::istringstream lines(frames);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("? (")) {
      EXPECT_FALSE(line.ends_with(")")) << "a parameter list: " << line;
    }
  }
  // The host is told once even though the script caught the error.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, "native exception: the channel is disposed");
  EXPECT_EQ(told[0].second, frames);
}

}  // namespace
}  // namespace keelson::js
