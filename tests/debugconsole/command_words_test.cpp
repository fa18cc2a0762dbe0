/*
 * Checks how the console cuts a command line into words and how it reads a word as a decimal int,
 * each with a table of inputs and expected results.
 */
#include "debugconsole/command_words.h"

#include <gtest/gtest.h>

namespace Bramble::Debuger {
namespace {

TEST(DebugConsoleCommandWords, SplitsAtBlanksDroppingEmptyWords) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"  fps   1  ", {"fps", "1"}},
      {"fps 1", {"fps", "1"}},
      {"", {}},
      {"     ", {}},
      {"show Net", {"show", "Net"}},
      {"2u a b  c", {"2u", "a", "b", "c"}},
      {"\t?", {"\t?"}},  // only blanks separate
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << '"' << c.line << '"';
}

TEST(DebugConsoleCommandWords, DecimalIntegersOnly) {
  // The whole word has to be the number: "1x" fails at its tail and " 1" at its blank, while
  // "99999999999" does not fit a 32-bit int.
  const struct {
    const char* word;
    bool ok;
    int value;
  } cases[] = {{"9", true, 9},   {"-1", true, -1}, {"+3", true, 3},    {"", false, 0},
               {"x", false, 0},  {"1x", false, 0}, {"0x10", false, 0}, {"99999999999", false, 0},
               {" 1", false, 0}, {"1.5", false, 0}};
  for (const auto& c : cases) {
    int value = 0;
    EXPECT_EQ(ParseDecimal(c.word, value), c.ok) << c.word;
    // The value is compared for accepted words alone.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.word;
    }
  }
}

}  // namespace
}  // namespace Bramble::Debuger
