#include "command_line.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace keelson::host {

const char* const kUsage =
    "usage: keelson run [--content DIR] [--frames N] [--fps F] [--editor]\n"
    "       keelson --help | --version\n"
    "\n"
    "  run            boot the engine and run frames until the game quits\n"
    "  --content DIR  the content folder to run (default: the demo content)\n"
    "  --frames N     stop after N frames and exit 0\n"
    "  --fps F        frames per second; 0 runs as fast as possible (default 60)\n"
    "  --editor       development mode (the authoring editor's behaviour)\n";

namespace {
const std::string& ValueOf(const std::vector<std::string>& args, size_t& i) {
  if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
  return args[++i];
}

int64_t WholeNumber(const std::string& option, const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0)
    throw std::invalid_argument(option + " needs a whole number of 0 or more, not '" + text + "'");
  return value;
}

double Rate(const std::string& option, const std::string& text) {
  size_t used = 0;
  double value = -1;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !std::isfinite(value) || value < 0)
    throw std::invalid_argument(option + " needs a number of 0 or more, not '" + text + "'");
  return value;
}
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, std::filesystem::path defaultContent) {
  CommandLine line;
  line.content = std::move(defaultContent);
  if (args.size() < 2) throw std::invalid_argument("no command given");
  const std::string& command = args[1];
  if (command == "--help" || command == "-h" || command == "help") {
    line.action = CommandLine::Action::Help;
    return line;
  }
  if (command == "--version") {
    line.action = CommandLine::Action::Version;
    return line;
  }
  if (command != "run") throw std::invalid_argument("unknown command '" + command + "'");
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--content") {
      line.content = ValueOf(args, i);
    } else if (word == "--frames") {
      line.frames = WholeNumber(word, ValueOf(args, i));
    } else if (word == "--fps") {
      line.fps = Rate(word, ValueOf(args, i));
    } else if (word == "--editor") {
      line.editor = true;
    } else if (word.rfind('-', 0) == 0 && word.size() > 1 && word[1] != '-') {
      // Single-dash switches ("-loglevel 3") belong to the game and are read where they are used.
      if (i + 1 < args.size() && args[i + 1].rfind('-', 0) != 0) ++i;
    } else {
      throw std::invalid_argument("unknown option '" + word + "'");
    }
  }
  return line;
}

}  // namespace keelson::host
