#include "platform/engine/message_name.h"

namespace keelson::engine {

std::string MessageName(std::string_view name) {
  if (name.size() <= kMessageNameBytes) return std::string(name);
  auto continues = [&](size_t at) { return (static_cast<unsigned char>(name[at]) & 0xc0) == 0x80; };
  // A character is at most four bytes: text that is not UTF-8 is cut where it reaches the length.
  size_t cut = kMessageNameBytes;
  while (cut > kMessageNameBytes - 3 && continues(cut)) --cut;
  if (continues(cut)) cut = kMessageNameBytes;
  return std::string(name.substr(0, cut)) + "\u2026";
}

}  // namespace keelson::engine
