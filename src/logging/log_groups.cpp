/*
 * Converts a set of log groups to text and back, with one name table serving both directions. A
 * name's index in the table is its bit number, so the order of the names must match the values of
 * the enum. Numbers stand in for sets that the names cannot express, and the parser accepts them
 * beside names.
 */
#include "logging/log_groups.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace Keelson {

namespace {

// Indexed by bit position.
constexpr std::array<std::string_view, 25> GroupNames = {
    "Engine",       "Gameplay",     "Sound",     "Network",      "Ink",          "StoryEvents", "Tools",
    "AssetLoading", "UI",           "Analytics", "Animation",    "Audio",        "Pubsub",      "Compendium",
    "Random",       "Localization", "Save",      "Achievements", "RichPresence", "Console",     "Gameflow",
    "Stats",        "Determinism",  "Chatter",   "RunHistory"};

// With 25 names this is 33,554,431, bits 0 to 24. The shift is valid only while the table has
// fewer than 32 names.
constexpr uint32_t NamedBits = (1u << GroupNames.size()) - 1;

void AppendDecimal(std::string& out, int32_t value) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void AppendLogGroupsText(std::string& out, LogGroups groups) {
  const auto bits = static_cast<uint32_t>(groups);
  // One unnamed bit turns the whole value into a number, so no bit is lost: 3 gives "Engine,
  // Gameplay", but -1 gives "-1".
  if (bits == 0 || (bits & ~NamedBits) != 0) {
    AppendDecimal(out, static_cast<int32_t>(groups));
    return;
  }
  bool first = true;
  for (size_t bit = 0; bit < GroupNames.size(); ++bit) {
    if ((bits & (1u << bit)) == 0) continue;
    if (!first) out += ", ";
    out += GroupNames[bit];
    first = false;
  }
}

LogGroups ParseLogGroups(std::string_view text) {
  LogGroups result{};
  std::string_view rest = text;
  for (;;) {
    const auto comma = rest.find(',');
    const auto item = Trim(rest.substr(0, comma));
    bool known = false;
    for (size_t bit = 0; bit < GroupNames.size() && !known; ++bit) {
      if (item == GroupNames[bit]) {
        result |= LogGroups{static_cast<int32_t>(1u << bit)};
        known = true;
      }
    }
    if (!known) {
      int32_t number = 0;
      const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
      // An empty item is an error, so empty text and a trailing comma both throw. A minus sign is
      // accepted, which lets "-1" switch on every group.
      if (item.empty() || error != std::errc{} || end != item.data() + item.size()) {
        throw std::invalid_argument("\"" + std::string(item) + "\" in log groups \"" + std::string(text) +
                                    "\" is neither a group name nor a 32-bit number");
      }
      // Names and numbers add up: "Sound, 8" gives 4 | 8 = 12.
      result |= LogGroups{number};
    }
    if (comma == std::string_view::npos) return result;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace Keelson
