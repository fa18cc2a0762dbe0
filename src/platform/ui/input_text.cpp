/*
 * Turns focus, typing and key events into edits of a text field, and builds what it shows: text
 * with caret, password stars or prompt. The constructor subscribes to the object's own events;
 * typed text and erasing keys both end in Edit, which tells the change listeners, while SetText
 * tells none of them itself. The caret is a byte offset, and the helpers that walk UTF-8 bytes
 * move it by whole characters.
 */
#include "platform/ui/input_text.h"

#include <algorithm>

#include "platform/ui/root.h"

namespace keelson::ui {
namespace {

constexpr engine::Color kPromptColour{0.6f, 0.6f, 0.6f, 1};

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether byte i begins a character: a lead or single byte, or a continuation byte with no sequence
// before it (a stray one counts on its own).
bool StartsCharacter(const std::string& text, size_t i) {
  // In "aé" (bytes 61 C3 A9) bytes 0 and 1 start characters; byte 2 is a continuation after a byte
  // of 0x80 or more, so it belongs to the character at 1.
  const auto c = static_cast<unsigned char>(text[i]);
  return !Continuation(c) || i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80;
}

// The first `characters` characters of `text`.
std::string Cut(const std::string& text, size_t characters) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (StartsCharacter(text, i) && seen++ == characters) return text.substr(0, i);
  return text;
}

// The character boundary before or after byte `i`.
size_t PreviousStart(const std::string& text, size_t i) {
  while (i > 0 && !StartsCharacter(text, --i)) {
  }
  return i;
}
size_t NextStart(const std::string& text, size_t i) {
  // The step may land on text.size(), where a const string reads as '\0'; that counts as a start
  // and ends the loop.
  while (i < text.size() && !StartsCharacter(text, ++i)) {
  }
  return std::min(i, text.size());
}

}  // namespace

size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) n += StartsCharacter(text, i);
  return n;
}

InputText::InputText() {
  On(kFocusIn, [this](const std::shared_ptr<EventContext>&) {
    focused_ = true;
    Parse();
  });
  On(kFocusOut, [this](const std::shared_ptr<EventContext>&) {
    focused_ = false;
    Parse();
  });
  On(kTextInput, [this](const std::shared_ptr<EventContext>& e) { Type(e->Text()); });
  On(kKeyDown, [this](const std::shared_ptr<EventContext>& e) { Key(e->Text()); });
}

void InputText::SetText(const std::string& text) {
  const std::string kept = maxLength_ ? Cut(text, maxLength_) : text;
  caret_ = kept.size();
  TextField::SetText(kept);
}

void InputText::Edit(std::string text, size_t caret) {
  // Set before the base call, so that runs built during it put the '|' at an offset that fits the
  // new text.
  caret_ = caret;
  TextField::SetText(text);
  DispatchEvent(kChanged, EventData(Text()));
}

void InputText::SetPrompt(const std::string& prompt) {
  prompt_ = prompt;
  Parse();
}

void InputText::SetPassword(bool password) {
  password_ = password;
  Parse();
}

void InputText::SetMaxLength(size_t characters) {
  maxLength_ = characters;
  const std::string text = Text();
  if (maxLength_ && Utf8Length(text) > maxLength_) SetText(text);  // cut: the caret goes to the end
}

std::vector<TextRun> InputText::DisplayedRuns() const {
  std::vector<TextRun> runs;
  const std::string text = Text();
  if (text.empty() && !focused_) {
    if (!prompt_.empty()) runs.push_back({prompt_, kPromptColour});
    return runs;
  }
  std::string shown = password_ ? std::string(Utf8Length(text), '*') : text;
  // The stars are one byte each, so the caret's byte offset becomes a character count: in "éa"
  // with the caret at byte 2 the result is "*|*".
  if (focused_) shown.insert(password_ ? Utf8Length(text.substr(0, caret_)) : caret_, 1, '|');
  runs.push_back({std::move(shown), Color()});
  return runs;
}

void InputText::Type(const std::string& typed) {
  std::string text = Text();
  // The min keeps the unsigned subtraction from wrapping. With no maximum, the byte count is room
  // enough, since a string never has more characters than bytes.
  const size_t room = maxLength_ ? maxLength_ - std::min(maxLength_, Utf8Length(text)) : typed.size();
  const std::string kept = Cut(typed, room);
  if (kept.empty()) return;
  text.insert(caret_, kept);
  Edit(std::move(text), caret_ + kept.size());
}

void InputText::Key(const std::string& key) {
  if (key == "Return" || key == "Keypad Enter") {
    DispatchEvent(kSubmit, EventData(Text()));
  } else if (key == "Escape") {
    if (Root* root = FindRoot()) root->SetFocus(nullptr);
  } else if (key == "Backspace" || key == "Delete") {
    std::string text = Text();
    const size_t from = key == "Backspace" ? PreviousStart(text, caret_) : caret_;
    const size_t to = key == "Backspace" ? caret_ : NextStart(text, caret_);
    // Backspace at the start or Delete at the end removes nothing, so no change is told.
    if (from == to) return;
    text.erase(from, to - from);
    Edit(std::move(text), from);
  } else if (key == "Left" || key == "Right" || key == "Home" || key == "End") {
    const std::string text = Text();
    caret_ = key == "Left"    ? PreviousStart(text, caret_)
             : key == "Right" ? NextStart(text, caret_)
             : key == "Home"  ? 0
                              : text.size();
    Parse();
  }
}

}  // namespace keelson::ui
