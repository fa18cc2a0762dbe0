/*
 * Sends values through native methods and back to fix how each type converts at its limits. Small
 * integers wrap as in script, while 64-bit integers are refused when they are out of range or
 * might be inexact. Byte buffers are copied in both directions, and a native exception arrives as
 * a script Error with a stack in its message.
 */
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
  // 32-bit values wrap modulo 2^32, so -1 becomes 4294967295 and 2147483648 becomes -2147483648,
  // and fractions are cut toward zero. A null or undefined string becomes empty, but an optional
  // one stays null.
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
  // 2 ** 60 is whole and would fit in 64 bits, but it lies above 2 ** 53, where a double no longer
  // holds every integer, so a BigInt is required.
  EXPECT_EQ(ErrorOf("E.Long(2 ** 60)"),
            "RangeError: Long: number is not an integer a 64-bit integer can hold exactly; pass a BigInt");
  EXPECT_EQ(ErrorOf("E.Long('3')"), "TypeError: Long: expected a BigInt, got a string");
}

TEST_F(JsConversions, ANegativeChannelIdComesBackAsTheSameBigInt) {
  // The id is far beyond 2 ** 53 in size and negative, so it tests both the sign and the use of
  // BigInt on the way back.
  Eval("var service = new native.Keelson.TService(); var channel = service.Create(-4611686018427125760n);");
  EXPECT_EQ(Eval("typeof channel.Id + ' ' + (channel.Id < 0n)"), "bigint true");
  // Looking up the id gives the same script object, not a second wrapper for the channel.
  EXPECT_EQ(Eval("service.GetChannel(channel.Id) === channel"), "true");
  EXPECT_EQ(Eval("service.Remove(channel.Id)"), "true");
  EXPECT_EQ(Eval("service.Remove(channel.Id)"), "false");
}

TEST_F(JsConversions, ByteBuffersAreCopiedBothWays) {
  Eval(R"(
    var buffers = new native.TEST.Buffers();
    var original = new Uint8Array([1, 2, 3]);
    buffers.Store(original.buffer);
    original[0] = 99;
  )");
  EXPECT_EQ(Eval("new Uint8Array(buffers.Load()).join()"), "1,2,3");
  // Writing into one loaded buffer must not change the stored bytes, so the second Load still
  // gives 1,2,3.
  EXPECT_EQ(
      Eval("const out = buffers.Load(); new Uint8Array(out)[1] = 77; new Uint8Array(buffers.Load()).join()"),
      "1,2,3");
  EXPECT_EQ(Eval("buffers.Load() instanceof ArrayBuffer && buffers.Load() !== buffers.Load()"), "true");
  // Elements 1 and 2 of the view's source are 6 and 7. Taking the whole underlying buffer would
  // give four bytes.
  Eval("buffers.Store(new Uint8Array([5, 6, 7, 8]).subarray(1, 3));");  // a view gives the bytes it views
  EXPECT_EQ(Eval("new Uint8Array(buffers.Load()).join()"), "6,7");
  EXPECT_EQ(ErrorOf("buffers.Store('bytes')"), "TypeError: Store: expected an ArrayBuffer, got a string");
}

TEST_F(JsConversions, ANativeFailureReachesTheScriptWithItsMessageAndStack) {
  // The first Send succeeds, so the later failure comes from Dispose and not from the argument.
  Eval("var channel = new native.Keelson.TChannel(7n); channel.Send(new ArrayBuffer(2)); channel.Dispose();");
  const std::string message = Eval(R"(
    let text = 'nothing thrown';
    try { channel.Send(new ArrayBuffer(2)); } catch (e) { text = (e instanceof Error) + ' ' + e.message; }
    text
  )");
  const std::string start = "true native exception: the channel is disposed,stack:";
  EXPECT_EQ(message.rfind(start, 0), 0u) << message;
  // A real backtrace: it names the member's glue.
  EXPECT_NE(message.find("Channel::Send", start.size()), std::string::npos) << message;
}

}  // namespace
}  // namespace keelson::js
