/*
 * Expands numbered placeholders in one left-to-right pass over the format, copying other text as
 * it stands and throwing std::invalid_argument on a malformed or out-of-range one.
 */
#include "util/tuple.h"

#include <stdexcept>

namespace Keelson::TupleDetail {

std::string Format(std::string_view format, const std::vector<std::string>& arguments) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Doubled braces go first, so {{{0}}} with the argument a gives {a}.
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '}') throw std::invalid_argument("Tuple format: unmatched '}' at " + std::to_string(i));
    if (c != '{') {
      out += c;
      continue;
    }

    const size_t close = format.find('}', i);
    const std::string_view index = format.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
    size_t n = 0;
    const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), n);
    // from_chars must use up the whole index, which refuses {0:x} and { 0}; a missing '}' left the
    // index empty.
    if (close == std::string_view::npos || index.empty() || error != std::errc() ||
        end != index.data() + index.size())
      throw std::invalid_argument("Tuple format: expected {index} at " + std::to_string(i) + " in \"" +
                                  std::string(format) + "\"");
    if (n >= arguments.size())
      throw std::invalid_argument("Tuple format: {" + std::to_string(n) + "} but the tuple has " +
                                  std::to_string(arguments.size()) + " elements");
    out += arguments[n];
    // Resumes at the '}', which the loop's ++i then passes.
    i = close;
  }
  return out;
}

}  // namespace Keelson::TupleDetail
