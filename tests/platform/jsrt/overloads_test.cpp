/*
 * Tests how a script call picks one of several C++ signatures and how its arguments are converted.
 * Among several signatures, the count and kinds of the arguments decide, and a call that fits none
 * fails with an invalid arguments error. A lone signature is not tested first: it converts what it
 * is given and fails only where a conversion does. SetUp starts an environment with the shared
 * test types for each fixture test, and the tables of calls run against it.
 */
#include "js_test_support.h"
#include "platform/jsrt/binding.h"
#include "test_types.h"

namespace keelson::js {
namespace {

class JsOverloads : public testing::ScriptTest {
 protected:
  void SetUp() override {
    Start(&testing::RegisterTestTypes);
    // Declared with var, K and bytes become globals that later Eval calls can see. The length 4 is
    // what results such as bytes:4 show.
    Eval("var K = native.Keelson; var bytes = new native.ByteArray(4);");
  }
};

struct Call {
  const char* script;
  const char* result;  // or, for a failure, the error text
};

TEST_F(JsOverloads, OneArgumentSelectsByItsKindInDeclarationOrder) {
  // A number and a byte array lead to different forms of ToHex. The second argument then separates
  // the array forms: a string is a format, so x2 gives lower case, while the numbers 1, 1 pick out
  // just the second byte, 255, as FF.
  const Call calls[] = {
      {"K.MurmurHash2.Hash('abc')", "string:abc"},
      {"K.MurmurHash2.Hash(bytes)", "bytes:4"},
      {"K.MurmurHash2.Hash(bytes, 7)", "bytes:4 seed:7"},
      {"K.ByteHelper.ToHex(10)", "0A"},
      {"K.ByteHelper.ToHex(native.ByteArray.FromArray([10, 255]))", "0AFF"},
      {"K.ByteHelper.ToHex(native.ByteArray.FromArray([10, 255]), 'x2')", "0aff"},
      {"K.ByteHelper.ToHex(native.ByteArray.FromArray([10, 255]), 1, 1)", "FF"},
  };
  for (const Call& c : calls) EXPECT_EQ(Eval(c.script), c.result) << c.script;
}

TEST_F(JsOverloads, NoMatchingSignatureIsAnInvalidArgumentsError) {
  // Selection does not convert between kinds: a Number is no string, the BigInt 1n is no Number
  // seed, and the string '1' does not count as a number. Methods are reported by their bare name,
  // constructors by the type's full name.
  const Call calls[] = {
      {"K.MurmurHash2.Hash(1)", "Error: invalid arguments to Hash"},
      {"K.MurmurHash2.Hash()", "Error: invalid arguments to Hash"},
      {"K.MurmurHash2.Hash('a', 1)", "Error: invalid arguments to Hash"},
      {"K.MurmurHash2.Hash(bytes, 1n)", "Error: invalid arguments to Hash"},
      {"K.MurmurHash2.Hash(new K.TService())", "Error: invalid arguments to Hash"},
      {"K.ByteHelper.ToHex('0A')", "Error: invalid arguments to ToHex"},
      {"new K.IdStruct(1)", "Error: invalid arguments to Keelson.IdStruct constructor"},
      {"new K.IdStruct('1')", "Error: invalid arguments to Keelson.IdStruct constructor"},
      {"new K.IdStruct(1, 2, 3)", "Error: invalid arguments to Keelson.IdStruct constructor"},
      {"new K.Log()", "Error: invalid arguments to Keelson.Log constructor"},
  };
  for (const Call& c : calls) EXPECT_EQ(ErrorOf(c.script), c.result) << c.script;
}

TEST_F(JsOverloads, NullMatchesStringAndObjectParameters) {
  // Hash(null) takes the string form, whose native side refuses a null string.
  const std::string error = ErrorOf("K.MurmurHash2.Hash(null)");
  EXPECT_EQ(error, "Error: native exception: data is null");
  // Hash(null, 3) selects the byte-array form; a byte array passed by reference cannot be null.
  EXPECT_EQ(ErrorOf("K.MurmurHash2.Hash(null, 3)"), "TypeError: Hash: expected a ByteArray, got null");
}

TEST_F(JsOverloads, KeyNameParametersTakeOnlyNamesFromTheList) {
  // The backslashes are unescaped twice: four in C++ are two in the script, which make the
  // one-character key name.
  EXPECT_EQ(Eval("native.TEST.Nulls.Key('Space') + native.TEST.Nulls.Key('\\\\')"), "Space\\");
  const std::string error = ErrorOf("native.TEST.Nulls.Key('Enter')");
  const std::string start = "TypeError: Key: unknown key name 'Enter'; the key names are A, B, C, D,";
  EXPECT_EQ(error.substr(0, start.size()), start);
  EXPECT_NE(error.find(", Return, Escape,"), std::string::npos) << error;
  EXPECT_EQ(ErrorOf("native.TEST.Nulls.Key(1)"), "TypeError: Key: expected a key name, got a number");
}

TEST_F(JsOverloads, WriteToFromAScriptAlwaysTakesTheFirstOverload) {
  // The first overload writes four bytes, lowest first: 1 becomes 1,0,0,0, and -2, which is
  // 0xFFFFFFFE in 32 bits, becomes 254,255,255,255. The size of the number does not lead to a
  // narrower form.
  EXPECT_EQ(Eval("K.ByteHelper.WriteTo(bytes, 0, 1); bytes.ToArray().join()"), "1,0,0,0");
  EXPECT_EQ(Eval("K.ByteHelper.WriteTo(bytes, 0, -2); bytes.ToArray().join()"), "254,255,255,255");
}

TEST_F(JsOverloads, ConstructorsSelectByCountAndKind) {
  EXPECT_EQ(Eval("const a = new K.IdStruct(); a.Time + ',' + a.Value"), "0,0");
  // The expected number is 1000 * 2^34 + 2 * 2^18.
  EXPECT_EQ(Eval("new K.IdStruct(1000, 2).ToLong()"), "17179869708288");
  // A BigInt selects the one-argument constructor, which a Number does not fit. 17179869708288 is
  // 262144008 * 2^16 with nothing left over, hence Time 262144008 and Value 0.
  EXPECT_EQ(Eval("const b = new K.IdStruct(17179869708288n); b.Time + ',' + b.Value"), "262144008,0");
  EXPECT_EQ(Eval("new K.IdStruct(1, 2).ToString()"), " time: 1, value: 2");
  EXPECT_EQ(ErrorOf("K.IdStruct()"), "TypeError: IdStruct: a constructor must be called with new");
}

TEST_F(JsOverloads, ASingleSignatureConvertsWithoutTesting) {
  // The arguments go through lenient conversion: '5' becomes 5 and 7 becomes text. A missing
  // number becomes 0, 1.9 loses its fraction, null prints as empty text, and an extra argument is
  // ignored.
  EXPECT_EQ(Eval("native.TEST.Echo.Both('5', 7)"), "5|7");
  EXPECT_EQ(Eval("native.TEST.Echo.Both()"), "0|");
  EXPECT_EQ(Eval("native.TEST.Echo.Both(1.9, null, 'extra')"), "1|");
  // The one constructor: a missing id converts from undefined, which no 64-bit integer takes.
  EXPECT_EQ(ErrorOf("new K.TChannel()"), "TypeError: TChannel: expected a BigInt, got undefined");
}

TEST_F(JsOverloads, DefaultsFillTrailingParametersAndCountAsOptionalInSelection) {
  Eval("var D = native.TEST.Defaults;");
  // Pick(3) fits the overload with a default, which fills in s, while Pick('x') falls through to
  // the text form. A function's length counts only the parameters without a default, so all four
  // lengths are 1.
  const Call calls[] = {
      {"D.Get('sail')", "sail=none"},
      {"D.Get('sail', 'up')", "sail=up"},
      {"D.Get()", "=none"},  // a lone signature still converts a missing required argument leniently
      {"D.Pick(3)", "3|s"},
      {"D.Pick(3, 'x')", "3|x"},
      {"D.Pick('x')", "text x"},  // the first overload takes one argument too, but not of this kind
      {"D.Scale(4)", "8"},
      {"D.Scale(4, 3)", "12"},
      {"new D(4).Size()", "4x10"},
      {"new D(4, 5).Size()", "4x5"},
      {"[D.Get.length, D.Pick.length, D.Scale.length, D.length].join()", "1,1,1,1"},
  };
  for (const Call& c : calls) EXPECT_EQ(Eval(c.script), c.result) << c.script;
  // Unlike Get, Pick has several signatures, so a missing argument is not converted: without
  // arguments, or with three, no signature fits.
  EXPECT_EQ(ErrorOf("D.Pick()"), "Error: invalid arguments to Pick");
  EXPECT_EQ(ErrorOf("D.Pick(1, 'a', 2)"), "Error: invalid arguments to Pick");
  EXPECT_EQ(ErrorOf("D(1)"), "TypeError: Defaults: a constructor must be called with new");
}

// The names are checked while a method is declared, so the builder alone is enough and no
// environment is started.
TEST(JsDeclarations, ParameterNamesMustMatchTheSignatureAndDefaultsComeLast) {
  ClassBuilder<testing::Echo> builder("TEST.Bad");
  try {
    builder.method<&testing::Echo::Both>("Both", {"n"});
    FAIL() << "one name for two parameters was taken";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "TEST.Bad.Both: 1 parameter names for 2 parameters");
  }
  try {
    // n has the default 1 and s has none. Arguments are filled from the left, so n could not be
    // left out while s is still required.
    builder.method<&testing::Echo::Both>("Both", {{"n", 1}, "s"});
    FAIL() << "a required parameter after a defaulted one was taken";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "TEST.Bad.Both: the parameter s follows one with a default and has none");
  }
}

TEST_F(JsOverloads, AnInstanceMemberOnAnotherObjectIsATypeError) {
  // A plain object has no native object behind it, while a TService has one of the wrong type.
  // Only the second message can therefore name the type it got.
  EXPECT_EQ(ErrorOf("K.IdStruct.prototype.ToLong.call({})"),
            "TypeError: ToLong: called on an object that is not a Keelson.IdStruct");
  EXPECT_EQ(ErrorOf("K.IdStruct.prototype.ToLong.call(new K.TService())"),
            "TypeError: ToLong: expected a Keelson.IdStruct, got a Keelson.TService");
}

}  // namespace
}  // namespace keelson::js
