#pragma once
// "m" + std::to_string(i) without the literal-plus-string form: inlined into test loops, GCC 12
// reports a false -Wrestrict on that form (an overlap of 2^63 bytes).
#include <string>
#include <string_view>

namespace keelson::testing {

inline std::string Numbered(std::string_view prefix, long long number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

}  // namespace keelson::testing
