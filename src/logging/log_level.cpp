/*
 * Reads a log level from text, trying the names first and then a whole decimal number. The
 * case-blind comparison is shared through the detail namespace.
 */
#include "logging/log_level.h"

#include <array>
#include <charconv>
#include <utility>

#include "logging/log_text_internal.h"

namespace Keelson {

namespace {

constexpr std::array<std::pair<std::string_view, LogLevel>, 4> LevelNames = {{
    {"All", LogLevel::All},
    {"DebugWarningsAndErrors", LogLevel::DebugWarningsAndErrors},
    {"WarningsAndErrors", LogLevel::WarningsAndErrors},
    {"ErrorsOnly", LogLevel::ErrorsOnly},
}};

}  // namespace

namespace detail {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Folds just A to Z, so the result does not depend on the locale and other bytes must match
  // exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace detail

std::optional<LogLevel> ParseLogLevel(std::string_view text) {
  for (const auto& [name, level] : LevelNames)
    if (detail::EqualsIgnoringCase(text, name)) return level;
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must fill the whole text: "-1" is accepted, while "3x", "+3" and " 3" give nullopt.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return LogLevel{number};
}

}  // namespace Keelson
