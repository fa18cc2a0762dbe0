/*
 * Checks the composite formatter behind log messages in two layers: the plain text of a single
 * LogArgument, then whole format strings run through AppendCompositeFormat with a list of
 * arguments. Failures come as two exception types, one for an index with no argument and one for a
 * format that cannot be read or applied, and both must quote the format string.
 */
#include "logging/log_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Keelson {
namespace {

// Starts from an empty string, because AppendCompositeFormat adds to what it is given.
std::string Format(std::string_view format, const std::vector<LogArgument>& args) {
  std::string out;
  AppendCompositeFormat(out, format, args);
  return out;
}

std::string Text(const LogArgument& argument) {
  std::string out;
  argument.AppendText(out);
  return out;
}

TEST(LogFormat, ArgumentText) {
  // All three null forms give empty text. Doubles switch to exponent form at 1E+15 and at 1E-05,
  // while 0.0001 stays plain. 1.0f / 3.0f is widened to double first, so its digits are those of
  // the double. The lowest int64_t is written as a subtraction because its magnitude does not fit
  // a signed literal.
  const struct {
    LogArgument argument;
    const char* text;
  } cases[] = {
      {LogArgument(), ""},
      {LogArgument(nullptr), ""},
      {LogArgument(static_cast<const char*>(nullptr)), ""},
      {true, "True"},
      {false, "False"},
      {'x', "x"},
      {-42, "-42"},
      {uint64_t{18446744073709551615u}, "18446744073709551615"},
      {int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
      {5.0, "5"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {100000.0, "100000"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1.5e300, "1.5E+300"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1.25e-7, "1.25E-07"},
      {1.0f / 3.0f, "0.3333333432674408"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {"text {0}", "text {0}"},
      {std::string("owned"), "owned"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.argument), c.text);
}

TEST(LogFormat, OwnedTextOutlivesItsSource) {
  std::vector<LogArgument> args;
  {
    std::string source = "a string long enough to live on the heap";
    args.emplace_back(std::move(source));
    // If the argument merely pointed into source, this overwrite and the end of the block would
    // spoil the text checked below.
    source.assign(source.size(), '#');
  }
  EXPECT_EQ(Format("{0}", args), "a string long enough to live on the heap");
}

TEST(LogFormat, Placeholders) {
  // The alignment is a minimum width: {0,5} puts three spaces before 42, a negative one pads on
  // the right, and longer text is never cut. Digits asked for with D exclude the sign, so D3 turns
  // -5 into -005. X shows -1 as 64 bits, sixteen Fs. In {0,8:F1}, 2.26 is first rounded to 2.3 and
  // then padded by five. Text and bools ignore a number specifier.
  const struct {
    const char* format;
    std::vector<LogArgument> args;
    const char* result;
  } cases[] = {
      {"{0}", {7}, "7"},
      {"{0} and {1}", {"cats", "dogs"}, "cats and dogs"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"no placeholder", {1}, "no placeholder"},
      {"{{literal}} {0}", {1}, "{literal} 1"},
      {"{{{0}}}", {"x"}, "{x}"},
      {"}}{{", {1}, "}{"},
      {"[{0,5}]", {42}, "[   42]"},
      {"[{0,-5}]", {42}, "[42   ]"},
      {"[{0 , 4}]", {"ab"}, "[  ab]"},
      {"[{0,1}]", {"long"}, "[long]"},
      {"{0:D5}", {42}, "00042"},
      {"{0:D3}", {-5}, "-005"},
      {"{0:d}", {-5}, "-5"},
      {"{0:X}", {255}, "FF"},
      {"{0:x8}", {255}, "000000ff"},
      {"{0:X}", {-1}, "FFFFFFFFFFFFFFFF"},
      {"{0:F}", {3}, "3.00"},
      {"{0:F2}", {3.14159}, "3.14"},
      {"{0:F0}", {2.7}, "3"},
      {"{0:N}", {1234567.891}, "1,234,567.89"},
      {"{0:N0}", {-1234567}, "-1,234,567"},
      {"{0:N1}", {999.0}, "999.0"},
      {"{0:E}", {1234.5}, "1.234500E+003"},
      {"{0:e2}", {0.000123}, "1.23e-004"},
      {"{0:E1}", {7}, "7.0E+000"},
      {"{0,8:F1}|", {2.26}, "     2.3|"},
      {"{0:}", {12}, "12"},
      {"{0:X}", {"text ignores it"}, "text ignores it"},
      {"{0:D3}", {true}, "True"},
      {"{0}", {nullptr}, ""},
      {"{0:F3}", {std::numeric_limits<double>::infinity()}, "Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.result) << c.format;
}

TEST(LogFormat, MissingArgument) {
  // An index must be below argumentCount, so {1} fails with one argument. 1000000 is the highest
  // index the parser accepts, so it counts as missing here, while 1000001 is malformed in the next
  // test.
  const struct {
    const char* format;
    size_t argumentCount;
  } cases[] = {
      {"{1}", 1},
      {"{0}", 0},
      {"ok {0} then {3}", 2},
      {"{1000000}", 3},
  };
  for (const auto& c : cases) {
    const std::vector<LogArgument> args(c.argumentCount, LogArgument(1));
    try {
      Format(c.format, args);
      ADD_FAILURE() << "accepted " << c.format;
    } catch (const LogMissingArgumentError& e) {
      // The whole format must be in the message, so that the failing log call can be found from
      // it.
      EXPECT_NE(std::string(e.what()).find(c.format), std::string::npos) << e.what();
    }
  }
}

TEST(LogFormat, MalformedFormat) {
  // D and X go by the argument's type, not its value: 2.0 is refused although it is whole. F is
  // looser and takes integers, as the placeholder cases show. The limits are inclusive, so 1000001
  // and a precision of 100 are the first values past them.
  const struct {
    const char* format;
    LogArgument argument;
    const char* says;  // part of the message
  } cases[] = {
      {"{", 1, "expected an argument index"},
      {"{0", 1, "without a matching '}'"},
      {"a } b", 1, "'}' without a matching '{'"},
      {"{}", 1, "expected an argument index"},
      {"{x}", 1, "expected an argument index"},
      {"{ 0}", 1, "expected an argument index"},
      {"{-1}", 1, "expected an argument index"},
      {"{0,}", 1, "expected an alignment"},
      {"{0;5}", 1, "unexpected character"},
      {"{0:D{1}}", 1, "unexpected character"},
      {"{1000001}", 1, "argument index is above 1000000"},
      {"{0,1000001}", 1, "alignment is above 1000000"},
      {"{0:Q}", 1, "\"Q\" is not supported"},
      {"{0:0.00}", 1.5, "\"0.00\" is not supported"},
      {"{0:F100}", 1.5, "precision 100 is above 99"},
      {"{0:D2}", 1.5, "'D' needs an integer argument"},
      {"{0:X}", 2.0, "'X' needs an integer argument"},
      {"{0:G}", 2, "\"G\" is not supported"},
  };
  for (const auto& c : cases) {
    try {
      Format(c.format, {c.argument});
      // Reached only if nothing was thrown; an exception of another type passes the catch and
      // fails the test as well.
      ADD_FAILURE() << "accepted " << c.format;
    } catch (const LogMalformedFormatError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << c.format << ": " << message;
      EXPECT_NE(message.find(c.format), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace Keelson
