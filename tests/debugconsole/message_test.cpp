/*
 * Checks how a Message turns its text, type, colour and channel into one rich-text string, and how
 * a colour becomes six hex digits. The string is built with the current time, so the table test
 * replaces the time prefix by a fixed letter before it compares.
 */
#include "debugconsole/message.h"

#include <gtest/gtest.h>

#include <regex>

namespace Bramble::Debuger {
namespace {

// `text` without a value is a null message, which is formatted differently from an empty one.
struct FormatCase {
  const char* name;
  std::optional<std::string> text;
  MessageType type;
  Color color;
  std::string channel;
  const char* formatted;  // "T" stands for the time prefix "[HH:MM:SS] "
};

TEST(DebugConsoleMessage, FormatsByTypeAndChannel) {
  // Normal, warning and error messages carry the time; system, input, output and engine messages
  // do not. The colour comes from the argument and not from the type. For output, newlines around
  // the text are dropped and each remaining line gets its own `= `, with the last newline inside
  // the colour tag; an engine message gets no newline at all.
  const FormatCase cases[] = {
      {"normal", "hi", MessageType::NORMAL, Message::defaultColor, "", "<color=#FFFFFF>Thi</color>\n"},
      {"warning", "w", MessageType::WARNING, Message::warningColor, "", "<color=#FFEB04>* Tw</color>\n"},
      {"error", "e", MessageType::ERROR, Message::errorColor, "", "<color=#FF0000>** Te</color>\n"},
      {"system", "s", MessageType::SYSTEM, Message::systemColor, "", "<color=#00FF00># s</color>\n"},
      {"input", "i", MessageType::INPUT, Message::inputColor, "", "<color=#00FF00>>>> i</color>\n"},
      {"output lines trimmed", "\na\nb\n\n", MessageType::OUTPUT, Message::outputColor, "",
       "<color=#00FFFF>= a\n= b\n</color>"},
      {"output empty", "", MessageType::OUTPUT, Message::outputColor, "", "<color=#00FFFF>= \n</color>"},
      {"engine", "x", MessageType::ENGINE, Message::engineColor, "", "<color=#63C5FF>*** x</color>"},
      {"null: no time", std::nullopt, MessageType::NORMAL, Message::defaultColor, "",
       "<color=#FFFFFF><null></color>\n"},
      {"null with channel", std::nullopt, MessageType::NORMAL, Message::defaultColor, "Net",
       "<color=#FFFFFF>[Net]<null></color>\n"},
      {"channel before time", "m", MessageType::WARNING, Message::warningColor, "Net",
       "<color=#FFEB04>* [Net]Tm</color>\n"},
      {"type outside the table: time, no marker", "o", static_cast<MessageType>(9), Message::defaultColor, "",
       "<color=#FFFFFF>To</color>\n"},
      {"grey, clamped channels", "g", MessageType::SYSTEM, Color{0.5f, 2.f, -1.f, 0.f}, "",
       "<color=#80FF00># g</color>\n"},
  };
  for (const auto& c : cases) {
    const Message m(c.text, c.type, c.color, c.channel);
    // The pattern includes the space after the bracket, so `[10:05:07] hi` becomes `Thi`.
    const std::string timeless = std::regex_replace(m.formatted, std::regex(R"(\[\d\d:\d\d:\d\d\] )"), "T");
    EXPECT_EQ(timeless, c.formatted) << c.name;
    EXPECT_EQ(m.ToGUIString(), m.ToString());
  }
}

TEST(DebugConsoleMessage, ColourHexRoundsHalfToEven) {
  EXPECT_EQ(ColorHex({0.5f, 0.5f, 0.5f, 1}), "808080");  // 127.5 -> 128
  EXPECT_EQ(ColorHex(Message::warningColor), "FFEB04");
}

}  // namespace
}  // namespace Bramble::Debuger
