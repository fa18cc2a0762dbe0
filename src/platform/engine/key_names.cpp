/*
 * Keeps the key names in one constant table that the lookup, the validity check and the error
 * message all read, so a name added there is at once accepted and listed.
 */
#include "platform/engine/key_names.h"

#include <algorithm>

namespace keelson::engine {
namespace {

constexpr std::string_view kKeyNames[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Space", "Return", "Escape",
    "Backspace", "Tab", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Left", "Right", "Up", "Down",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "CapsLock", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "`", "-", "=", "[", "]", "\\", ";", "'", ",", ".",
    "/"};

}  // namespace

std::span<const std::string_view> KeyNames() { return kKeyNames; }

// Compares case-sensitively, so "a" is not found. The view returned points into the table rather
// than at the argument, and so outlives the caller's string.
std::string_view FindKeyName(std::string_view name) {
  const auto* it = std::find(std::begin(kKeyNames), std::end(kKeyNames), name);
  return it == std::end(kKeyNames) ? std::string_view() : *it;
}

// Relies on the table holding no empty name, since an empty view stands for not found.
bool IsKeyName(std::string_view name) { return !FindKeyName(name).empty(); }

std::string UnknownKeyNameMessage(std::string_view name) {
  std::string message = "unknown key name '" + std::string(name) + "'; the key names are ";
  for (size_t i = 0; i < std::size(kKeyNames); ++i) {
    if (i) message += ", ";
    message += kKeyNames[i];
  }
  return message;
}

}  // namespace keelson::engine
