#pragma once
// A console message: its display text is built once when it is made, its rich-text form (colour tag,
// type marker, text) right after, so that neither is built again under the console's lock or on the
// writer's thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace Bramble::Debuger {

enum class MessageType : int32_t {
  NORMAL = 0,
  WARNING = 1,
  ERROR = 2,
  SYSTEM = 3,
  INPUT = 4,
  OUTPUT = 5,
  ENGINE = 6
};

// The member's name, or nothing for a value without a member.
std::optional<std::string_view> MessageTypeName(int32_t value);

using Color = keelson::engine::Color;

// Six upper-case hex digits, red green blue; each channel clamped to 0..1, times 255, rounded half to even.
std::string ColorHex(const Color& color);

class Message {
 public:
  static const Color defaultColor, warningColor, errorColor, systemColor, inputColor, outputColor,
      engineColor;

  // A null text is shown as "<null>" with no time prefix.
  Message(const std::optional<std::string>& message, MessageType type, Color color, std::string customType);

  std::string ToGUIString() const { return formatted; }
  std::string ToString() const { return formatted; }

  std::string text;
  std::string formatted;
  std::string customType;
  MessageType type;
  Color color;
  // Order of creation over the whole run; the remote viewer tells sent messages from new ones by it.
  uint64_t sequence = 0;
};

// The local time of day as the console prefixes it, "HH:mm:ss".
std::string LocalLongTime();

}  // namespace Bramble::Debuger
