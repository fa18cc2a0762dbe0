/*
 * Copies a name up to the byte limit, escaping backslashes and control bytes and passing bytes
 * from 0x80 up unchanged.
 */
#include "platform/assets/printable.h"

#include "platform/engine/message_name.h"

namespace keelson::assets {

std::string Printable(std::string_view name, size_t maxBytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  const size_t end = engine::CharacterBoundary(name, maxBytes);
  std::string printed;
  for (size_t i = 0; i < end; ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    // Doubled so that a real newline, printed as \x0a, differs from a name that holds those four
    // characters, printed as \\x0a.
    if (c == '\\') {
      printed += "\\\\";
    } else if (c < 0x20 || c == 0x7f) {
      printed += "\\x";
      printed += kHex[c >> 4];
      printed += kHex[c & 0xf];
    } else {
      printed += static_cast<char>(c);
    }
  }
  if (name.size() > maxBytes) printed += "... (" + std::to_string(name.size()) + " bytes)";
  return printed;
}

}  // namespace keelson::assets
