#pragma once
// A command line's words: split at blanks, empty words dropped.
#include <string>
#include <string_view>
#include <vector>

namespace Bramble::Debuger {

std::vector<std::string> SplitCommandLine(std::string_view line);

// A decimal integer, optionally signed, and nothing else.
bool ParseDecimal(std::string_view word, int& value);

}  // namespace Bramble::Debuger
