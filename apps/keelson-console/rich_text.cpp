#include "rich_text.h"

#include <cctype>
#include <vector>

namespace keelson::console {

namespace {

bool IsHexColor(std::string_view s) {
  if (s.size() != 6 && s.size() != 8) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

int Hex(std::string_view two) { return std::stoi(std::string(two), nullptr, 16); }

std::string Ansi(const std::vector<std::string>& stack) {
  std::string out = "\x1b[0m";
  for (const auto& s : stack) out += s;
  return out;
}

}  // namespace

std::string RichTextToTerminal(std::string_view rich, bool color) {
  std::string out;
  std::vector<std::string> stack;  // the ANSI codes of the open tags
  size_t i = 0;
  while (i < rich.size()) {
    if (rich[i] == '<') {
      const size_t close = rich.find('>', i);
      if (close != std::string_view::npos) {
        const std::string_view tag = rich.substr(i + 1, close - i - 1);
        std::string code;
        bool known = true;
        bool opening = true;
        if (tag.rfind("color=#", 0) == 0 && IsHexColor(tag.substr(7))) {
          const std::string_view hex = tag.substr(7);
          code = "\x1b[38;2;" + std::to_string(Hex(hex.substr(0, 2))) + ";" +
                 std::to_string(Hex(hex.substr(2, 2))) + ";" + std::to_string(Hex(hex.substr(4, 2))) + "m";
        } else if (tag == "i") {
          code = "\x1b[3m";
        } else if (tag == "/color" || tag == "/i") {
          opening = false;
        } else {
          known = false;
        }
        if (known) {
          if (opening)
            stack.push_back(code);
          else if (!stack.empty())
            stack.pop_back();
          if (color) out += Ansi(stack);
          i = close + 1;
          continue;
        }
      }
    }
    out += rich[i++];
  }
  if (color && !stack.empty()) out += "\x1b[0m";
  return out;
}

}  // namespace keelson::console
