#pragma once
// The console's rich text for a terminal: <color=#RRGGBB>...</color> becomes 24-bit ANSI colour and
// <i>...</i> italics, nested as the tags nest; in plain mode every tag is dropped. Other text,
// including a '<' that starts no known tag, is kept as it stands.
#include <string>
#include <string_view>

namespace keelson::console {

std::string RichTextToTerminal(std::string_view rich, bool color);

}  // namespace keelson::console
