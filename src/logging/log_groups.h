#pragma once
// What part of the game a message concerns. A flag set: values combine with bitwise OR; every group
// switched on is AllLogGroups (-1, every bit set), not a member.
#include <cstdint>
#include <string>
#include <string_view>

namespace Keelson {

enum class LogGroups : int32_t {
  Engine = 1,
  Gameplay = 2,
  Sound = 4,
  Network = 8,
  Ink = 16,
  StoryEvents = 32,
  Tools = 64,
  AssetLoading = 128,
  UI = 256,
  Analytics = 512,
  Animation = 1024,
  Audio = 2048,
  Pubsub = 4096,
  Compendium = 8192,
  Random = 16384,
  Localization = 32768,
  Save = 65536,
  Achievements = 131072,
  RichPresence = 262144,
  Console = 524288,
  Gameflow = 1048576,
  Stats = 2097152,
  Determinism = 4194304,
  Chatter = 8388608,
  RunHistory = 16777216,
};

inline constexpr LogGroups AllLogGroups{-1};

constexpr LogGroups operator|(LogGroups a, LogGroups b) {
  return LogGroups{static_cast<int32_t>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b))};
}
constexpr LogGroups operator&(LogGroups a, LogGroups b) {
  return LogGroups{static_cast<int32_t>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b))};
}
constexpr LogGroups operator~(LogGroups a) {
  return LogGroups{static_cast<int32_t>(~static_cast<uint32_t>(a))};
}
constexpr LogGroups& operator|=(LogGroups& a, LogGroups b) { return a = a | b; }
constexpr LogGroups& operator&=(LogGroups& a, LogGroups b) { return a = a & b; }

// A message passes when every one of its groups is on; the value 0 therefore always passes.
constexpr bool IsGroupEnabled(LogGroups group, LogGroups enabled) { return (group & enabled) == group; }

// The flag-set text: member names in ascending order of value joined by ", "; 0 as "0"; a value with
// bits that name no member as its decimal number.
void AppendLogGroupsText(std::string& out, LogGroups groups);

// Reads the flag-set text back: member names (exact case) and decimal numbers, separated by commas.
// Throws std::invalid_argument naming the part that is neither.
LogGroups ParseLogGroups(std::string_view text);

}  // namespace Keelson
