/*
 * Covers the three operations on group masks: writing one as text, reading it back, and deciding
 * whether a message's groups are on. Text and parser are meant to be inverses, including masks
 * that have no names and are written as signed numbers. Each group is one bit of a 32-bit value,
 * and a message may carry several.
 */
#include "logging/log_groups.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Keelson {
namespace {

// Also labels the failures below and supplies the input for the round trip.
std::string Text(LogGroups groups) {
  std::string out;
  AppendLogGroupsText(out, groups);
  return out;
}

TEST(LogGroups, FlagSetText) {
  // Names are used only if every set bit has one. Engine with bit 25 is 1 + 33554432, so the whole
  // mask becomes 33554433 rather than a name plus a rest. 0x01FFFFFF sets bits 0 to 24, exactly
  // the named ones.
  const struct {
    LogGroups value;
    const char* text;
  } cases[] = {
      {LogGroups::Engine, "Engine"},
      {LogGroups::RunHistory, "RunHistory"},
      {LogGroups::UI | LogGroups::Engine, "Engine, UI"},  // ascending order, whatever the OR order
      {LogGroups::Chatter | LogGroups::Gameplay | LogGroups::Network, "Gameplay, Network, Chatter"},
      {LogGroups{0}, "0"},
      {AllLogGroups, "-1"},
      {LogGroups{1 << 25}, "33554432"},                      // a bit without a member
      {LogGroups::Engine | LogGroups{1 << 25}, "33554433"},  // one unknown bit makes it all a number
      {LogGroups{0x01FFFFFF},
       "Engine, Gameplay, Sound, Network, Ink, StoryEvents, Tools, AssetLoading, UI, Analytics, Animation, "
       "Audio, Pubsub, Compendium, Random, Localization, Save, Achievements, RichPresence, Console, "
       "Gameflow, Stats, Determinism, Chatter, RunHistory"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.value), c.text) << static_cast<int32_t>(c.value);
}

// The text is added after what the string already holds, so a caller can build a line piece by
// piece.
TEST(LogGroups, AppendsWithoutClearing) {
  std::string out = "[";
  AppendLogGroupsText(out, LogGroups::Sound);
  EXPECT_EQ(out, "[Sound");
}

TEST(LogGroups, GroupTest) {
  // A message passes if no bit of its mask is missing from the enabled mask. Engine | UI is 1 |
  // 256 = 257; with only Engine on, 1 of it remains and the message is held back. Group 0 has no
  // bit that could be missing.
  const struct {
    LogGroups group;
    LogGroups enabled;
    bool passes;
  } cases[] = {
      {LogGroups::Engine, LogGroups::Engine, true},
      {LogGroups::Engine, LogGroups::UI, false},
      {LogGroups::Engine | LogGroups::UI, LogGroups::Engine, false},  // every group of it must be on
      {LogGroups::Engine | LogGroups::UI, LogGroups::Engine | LogGroups::UI, true},
      {LogGroups::Engine | LogGroups::UI, LogGroups::Engine | LogGroups::UI | LogGroups::Save, true},
      {LogGroups{0}, LogGroups{0}, true},  // group 0 always passes
      {LogGroups{0}, LogGroups::Save, true},
      {LogGroups::RunHistory, AllLogGroups, true},
      {AllLogGroups, AllLogGroups, true},
      {AllLogGroups, LogGroups{0x01FFFFFF}, false},  // bits above the members are groups too
      {LogGroups::Save, LogGroups{0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGroupEnabled(c.group, c.enabled), c.passes)
        << Text(c.group) << " with " << Text(c.enabled) << " on";
  }
}

TEST(LogGroups, ParsesFlagSetText) {
  // Names and numbers can be mixed, and the parts are combined with OR: "Tools, 1" is 64 | 1.
  // Spaces around a part are ignored.
  const struct {
    const char* text;
    LogGroups value;
  } cases[] = {
      {"Engine", LogGroups::Engine},
      {"Engine, UI", LogGroups::Engine | LogGroups::UI},
      {"UI,Engine", LogGroups::Engine | LogGroups::UI},
      {"  Save  ", LogGroups::Save},
      {"0", LogGroups{0}},
      {"-1", AllLogGroups},
      {"3", LogGroups::Engine | LogGroups::Gameplay},
      {"Tools, 1", LogGroups::Tools | LogGroups::Engine},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLogGroups(c.text), c.value) << c.text;
  // Covers each written form: a list of names, zero, all bits as -1, and a bit without a name as a
  // number.
  for (LogGroups v : {LogGroups::Chatter | LogGroups::Ink, LogGroups{0}, AllLogGroups, LogGroups{1 << 30}})
    EXPECT_EQ(ParseLogGroups(Text(v)), v) << Text(v);
}

TEST(LogGroups, RejectsUnknownNames) {
  // A trailing comma leaves an empty part, which is an error like any unknown name. 4294967296 is
  // 2^32 and does not fit the 32-bit mask.
  const struct {
    const char* text;
    const char* named;  // the part the error must name
  } cases[] = {
      {"engine", "\"engine\""},  // names are exact
      {"Engine, Gameplan", "\"Gameplan\""},
      {"", "\"\""},
      {"Engine,", "\"\""},
      {"4294967296", "\"4294967296\""},
      {"1.5", "\"1.5\""},
  };
  for (const auto& c : cases) {
    try {
      ParseLogGroups(c.text);
      ADD_FAILURE() << "accepted \"" << c.text << "\"";
    } catch (const std::invalid_argument& e) {
      // The message must quote the offending part, so that a typo in a long list can be spotted.
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace Keelson
