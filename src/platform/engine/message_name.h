#pragma once
// Names that come from outside (a module name a script asked for, a file name) may be of any length;
// a message or log line shows the first kMessageNameBytes of one, cut on a character boundary, and
// "…", so that a name of 100 MB costs a line of log rather than 100 MB.
#include <cstddef>
#include <string>
#include <string_view>

namespace keelson::engine {

inline constexpr size_t kMessageNameBytes = 200;

std::string MessageName(std::string_view name);

// Where to cut `text` to at most `maxBytes` without splitting a UTF-8 character (text that is not
// UTF-8 is cut at `maxBytes`, as a character is at most four bytes).
size_t CharacterBoundary(std::string_view text, size_t maxBytes);

}  // namespace keelson::engine
