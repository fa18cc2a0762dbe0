#pragma once
// Input text: a text field the player types into. A touch on it takes the keyboard's focus (see
// Root); while focused, a caret ('|') is drawn where typed text goes in: at the end after the text is
// set, moved a character at a time by "Left" and "Right" and to the ends by "Home" and "End".
// "Backspace" and "Delete" take away the character before and after it (a whole UTF-8 sequence),
// "Return" tells the "onSubmit" listeners and "Escape" gives the focus up. Typed text is never read as colour
// tags, is cut at the maximum length in characters (0: none), and every change tells the "onChanged"
// listeners. An empty field shows its prompt in grey; a password field shows one '*' a character. Main thread
// only.
#include <string>

#include "platform/ui/widgets.h"

namespace keelson::ui {

class InputText : public TextField {
 public:
  InputText();
  bool Focusable() const override { return Visible() && Touchable(); }
  bool Focused() const { return focused_; }

  void SetText(const std::string& text) override;
  const std::string& Prompt() const { return prompt_; }
  void SetPrompt(const std::string& prompt);
  bool Password() const { return password_; }
  void SetPassword(bool password);
  size_t MaxLength() const { return maxLength_; }
  void SetMaxLength(size_t characters);
  // The caret's byte offset in the text, always between characters.
  size_t Caret() const { return caret_; }

 protected:
  std::vector<TextRun> DisplayedRuns() const override;

 private:
  void Type(const std::string& text);
  void Key(const std::string& key);
  void Edit(std::string text, size_t caret);

  std::string prompt_;
  bool password_ = false, focused_ = false;
  size_t maxLength_ = 0;
  size_t caret_ = 0;
};

// Characters (UTF-8 sequences) in `text`; a stray continuation byte counts as one.
size_t Utf8Length(const std::string& text);

}  // namespace keelson::ui
