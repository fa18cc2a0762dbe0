#pragma once
// A fresh engine with the console's files in a temporary folder: the persistent data folder (log
// files) and the preference store point there, and the console may be made again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugconsole/console.h"
#include "platform/engine/preferences.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace keelson::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ConsoleTest : public EngineTest {
 protected:
  ConsoleTest() {
    setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
    engine::Preferences::UseStore(dir_ / "preferences.db");
    Bramble::Debuger::Console::ResetQuitting();
  }
  ~ConsoleTest() override {
    engine_.reset();  // the console ends with its engine
    engine::Preferences::Close();
    unsetenv("XDG_DATA_HOME");
  }

  Bramble::Debuger::Console& TheConsole() { return *Bramble::Debuger::Console::Instance(); }

  // The shown messages' display texts.
  std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (const auto& m : TheConsole().ShownMessages()) texts.push_back(m->text);
    return texts;
  }
  // The text of the last OUTPUT message after running a line.
  std::string Answer(const std::string& line) {
    TheConsole().ProcessCmd(line);
    const auto shown = TheConsole().ShownMessages();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if ((*it)->type == Bramble::Debuger::MessageType::OUTPUT) return (*it)->text;
    return "<no output>";
  }

  std::filesystem::path LogFolder() const { return dir_.Path() / "keelson" / "Log"; }

  TempDir dir_;
};

}  // namespace keelson::testing
