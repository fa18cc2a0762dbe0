/*
 * Splits rich text into text and tag tokens in one pass from left to right. Text tokens are views
 * into the input, which must outlive them. Tags are not checked for balance: a Close is reported
 * even where nothing is open.
 */
#include "debugconsole/rich_text.h"

#include <optional>

namespace Bramble::Debuger {
namespace {

constexpr size_t kLongestTag = 15;  // "color=#RRGGBBAA"

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The tag between '<' and '>', or nothing when it is not one of ours.
std::optional<RichToken> ReadTag(std::string_view tag) {
  if (tag == "i") return RichToken{RichToken::Kind::OpenItalic, {}};
  if (tag == "/color" || tag == "/i") return RichToken{RichToken::Kind::Close, {}};
  if (!tag.starts_with("color=#")) return std::nullopt;
  const std::string_view hex = tag.substr(7);
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  RichToken token{RichToken::Kind::OpenColor, {}};
  for (size_t i = 0; i < hex.size(); i += 2) {
    const auto high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (!high || !low) return std::nullopt;
    // The last pair of an eight-digit colour must be valid hex but is not stored.
    if (i < 6) token.rgb[i / 2] = static_cast<uint8_t>(*high * 16 + *low);
  }
  return token;
}

}  // namespace

std::vector<RichToken> TokenizeRichText(std::string_view rich) {
  std::vector<RichToken> tokens;
  size_t textBegin = 0;
  // Adds the pending text up to `end`, and nothing when two tags touch.
  auto flushText = [&](size_t end) {
    if (end > textBegin) tokens.push_back({RichToken::Kind::Text, rich.substr(textBegin, end - textBegin)});
  };
  for (size_t i = 0; i < rich.size(); ++i) {
    if (rich[i] != '<') continue;
    const size_t close = rich.substr(i + 1, kLongestTag + 1).find('>');
    // A '<' that starts no tag does not move textBegin, so it stays inside the surrounding text
    // token.
    if (close == std::string_view::npos) continue;
    if (auto tag = ReadTag(rich.substr(i + 1, close))) {
      flushText(i);
      tokens.push_back(*tag);
      // i now stands on the '>', and the loop's own step moves past it. For \"<i>a\", close is 1,
      // i becomes 2 and the text begins at 3.
      i += close + 1;
      textBegin = i + 1;
    }
  }
  flushText(rich.size());
  return tokens;
}

}  // namespace Bramble::Debuger
