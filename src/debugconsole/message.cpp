/*
 * Builds a message's two texts when it is constructed: the plain one, with optional time and
 * custom type in front, and the formatted one, wrapped in a colour tag with a marker for its type.
 * The helpers render the colour as hex and the clock as text. The sequence number comes from a
 * shared atomic counter, so messages built on different threads get different numbers.
 */
#include "debugconsole/message.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>

namespace Bramble::Debuger {

namespace {

std::atomic<uint64_t> gNextSequence{1};

bool HasTimePrefix(MessageType type) {
  const auto value = static_cast<int32_t>(type);
  // Leaves out the time for 3 to 6, which MessageTypeName calls SYSTEM, INPUT, OUTPUT and ENGINE.
  // Values outside the named range do get it.
  return value < 3 || value > 6;
}

// Strips newlines only, not spaces, and returns a view into the caller's text, which must stay
// alive while it is used.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

std::string Formatted(const std::string& text, MessageType type, const Color& color) {
  // The opening tag is left unfinished here: the first character each case appends closes it.
  // INPUT's four angle brackets therefore show as three, and a new case must begin with one as
  // well.
  std::string out = "<color=#" + ColorHex(color);
  switch (type) {
    case MessageType::WARNING:
      out += ">* " + text + "</color>\n";
      break;
    case MessageType::ERROR:
      out += ">** " + text + "</color>\n";
      break;
    case MessageType::SYSTEM:
      out += "># " + text + "</color>\n";
      break;
    case MessageType::INPUT:
      out += ">>>> " + text + "</color>\n";
      break;
    case MessageType::ENGINE:
      // Unlike the other types, ENGINE adds no newline of its own.
      out += ">*** " + text + "</color>";
      break;
    case MessageType::OUTPUT: {
      out += ">";
      // Each line gets its own "= " marker. Outer newlines are trimmed first so they make no blank
      // marked lines, while blank lines inside the text keep theirs. Empty text still gives one
      // marker.
      std::string_view rest = Trimmed(text);
      for (;;) {
        const size_t end = rest.find('\n');
        out += "= ";
        out += rest.substr(0, end);
        out += "\n";
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
      }
      out += "</color>";
      break;
    }
    default:
      out += ">" + text + "</color>\n";
      break;
  }
  return out;
}

}  // namespace

const Color Message::defaultColor{1, 1, 1, 1};
const Color Message::warningColor{1, 0.92156863f, 0.015686275f, 1};
const Color Message::errorColor{1, 0, 0, 1};
const Color Message::systemColor{0, 1, 0, 1};
const Color Message::inputColor{0, 1, 0, 1};
const Color Message::outputColor{0, 1, 1, 1};
const Color Message::engineColor{0.3882f, 0.7725f, 1, 1};

std::optional<std::string_view> MessageTypeName(int32_t value) {
  static constexpr std::string_view kNames[] = {"NORMAL", "WARNING", "ERROR", "SYSTEM",
                                                "INPUT",  "OUTPUT",  "ENGINE"};
  if (value < 0 || value > 6) return std::nullopt;
  return kNames[value];
}

std::string ColorHex(const Color& color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (float channel : {color.r, color.g, color.b}) {
    // NaN needs its own test because clamp would pass it through, and converting it to an integer
    // is undefined. The clamp keeps the value within 0 to 255, so both digit lookups stay in
    // range.
    const float clamped = std::isnan(channel) ? 0.f : std::clamp(channel, 0.f, 1.f);
    // A channel of 0.5 gives 127.5, which rounds to 128 and is written as "80".
    const int value = static_cast<int>(std::nearbyint(static_cast<double>(clamped) * 255.0));  // half to even
    out += kDigits[value >> 4];
    out += kDigits[value & 15];
  }
  return out;
}

std::string LocalLongTime() {
  // One conversion per second and thread: the time prefix is on every message's path.
  thread_local std::time_t cachedSecond = -1;
  thread_local std::string cachedText;
  const std::time_t now = std::time(nullptr);
  // Testing for a difference, not for a later time, also refreshes the text when the clock is set
  // back.
  if (now != cachedSecond) {
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%H:%M:%S", &local);
    cachedSecond = now;
    cachedText = buffer;
  }
  return cachedText;
}

Message::Message(const std::optional<std::string>& message, MessageType type, Color color, std::string custom)
    : customType(std::move(custom)), type(type), color(color), sequence(gNextSequence++) {
  // A missing message is distinct from an empty one and gets no time, whatever its type.
  if (!message) {
    text = "<null>";
  } else if (HasTimePrefix(type)) {
    text = std::string("[").append(LocalLongTime()).append("] ").append(*message);
  } else {
    text = *message;
  }
  // The custom type goes outside the time: type "Net" with "hi" at noon reads "[Net][12:00:00]
  // hi". It must be added before formatting, which copies the finished text.
  if (!customType.empty()) text = "[" + customType + "]" + text;
  formatted = Formatted(text, type, color);
}

}  // namespace Bramble::Debuger
