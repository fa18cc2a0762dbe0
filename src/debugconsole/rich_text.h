#pragma once
// The console's rich text read as tokens, for whoever shows it (a terminal, the console view):
// <color=#RRGGBB> or <color=#RRGGBBAA> and <i> open a tag, </color> and </i> close the innermost one
// (the console writes them nested); any other '<' is text. A tag is looked for only as far as the
// longest one reaches, so a text full of unclosed '<' is read in linear time.
#include <cstdint>
#include <string_view>
#include <vector>

namespace Bramble::Debuger {

struct RichToken {
  enum class Kind : uint8_t { Text, OpenColor, OpenItalic, Close };
  Kind kind;
  std::string_view text;  // Text: a piece of the input
  uint8_t rgb[3] = {};    // OpenColor (alpha is not shown)
};

std::vector<RichToken> TokenizeRichText(std::string_view rich);

}  // namespace Bramble::Debuger
