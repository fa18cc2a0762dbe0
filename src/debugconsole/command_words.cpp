/*
 * Splits a command line into words at spaces and reads whole words as integers, for the console
 * and its built-in commands.
 */
#include "debugconsole/command_words.h"

#include <charconv>

namespace Bramble::Debuger {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Trailing spaces leave start equal to i, so " a  b " gives just "a" and "b".
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

bool ParseDecimal(std::string_view word, int& value) {
  // std::from_chars accepts a minus sign but no plus.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up; "12x" fails although value is already 12.
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace Bramble::Debuger
