/*
 * Turns the token stream of the rich text into terminal text, keeping the codes of the open tags
 * on a stack. After a tag the whole style is written anew from that stack, because ANSI has no
 * code that returns to the previous colour.
 */
#include "rich_text.h"

#include <vector>

#include "debugconsole/rich_text.h"

namespace keelson::console {

namespace {

using Bramble::Debuger::RichToken;

std::string Ansi(const std::vector<std::string>& stack) {
  // In red "a", italic "b", then "c", closing the italics writes reset and red, so "c" is red and
  // upright.
  std::string out = "\x1b[0m";
  for (const auto& s : stack) out += s;
  return out;
}

}  // namespace

std::string RichTextToTerminal(std::string_view rich, bool color) {
  std::string out;
  std::vector<std::string> stack;  // the ANSI codes of the open tags
  for (const RichToken& token : Bramble::Debuger::TokenizeRichText(rich)) {
    switch (token.kind) {
      case RichToken::Kind::Text:
        out += token.text;
        continue;
      case RichToken::Kind::OpenColor:
        stack.push_back("\x1b[38;2;" + std::to_string(token.rgb[0]) + ";" + std::to_string(token.rgb[1]) +
                        ";" + std::to_string(token.rgb[2]) + "m");
        break;
      case RichToken::Kind::OpenItalic:
        stack.push_back("\x1b[3m");
        break;
      case RichToken::Kind::Close:
        // A closing tag with nothing open is dropped.
        if (!stack.empty()) stack.pop_back();
        break;
    }
    if (color) out += Ansi(stack);
  }
  if (color && !stack.empty()) out += "\x1b[0m";
  return out;
}

}  // namespace keelson::console
