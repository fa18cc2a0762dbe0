/*
 * Shortens long names for messages; the ellipsis is added on top of the byte limit.
 */
#include "platform/engine/message_name.h"

namespace keelson::engine {

// With maxBytes 200 and a two-byte character starting at 199, byte 200 is a continuation, so the
// cut steps back to 199.
size_t CharacterBoundary(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  auto continues = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80; };
  size_t cut = maxBytes;
  while (cut + 3 > maxBytes && cut > 0 && continues(cut)) --cut;
  return continues(cut) ? maxBytes : cut;
}

std::string MessageName(std::string_view name) {
  if (name.size() <= kMessageNameBytes) return std::string(name);
  return std::string(name.substr(0, CharacterBoundary(name, kMessageNameBytes))) + "\u2026";
}

}  // namespace keelson::engine
