// keelson: the host. Parses the command line and hands over to the command.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "game_run.h"
#include "platform/engine/application.h"
#include "script_tests.h"
#include "typings_command.h"

int main(int argc, char** argv) {
  using keelson::host::CommandLine;
  std::vector<std::string> args(argv, argv + argc);
  CommandLine line;
  try {
    line = keelson::host::ParseCommandLine(args, KEELSON_DEMO_CONTENT_DIR);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "keelson: %s\n%s", e.what(), keelson::host::kUsage);
    return 2;
  }
  switch (line.action) {
    case CommandLine::Action::Help:
      std::fputs(keelson::host::kUsage, stdout);
      return 0;
    case CommandLine::Action::Version:
      std::printf("keelson %s\n", keelson::engine::Application::Version().c_str());
      return 0;
    case CommandLine::Action::Typings:
      return keelson::host::WriteTypings(line);
    case CommandLine::Action::Test:
      return keelson::host::RunScriptTests(line, args);
    case CommandLine::Action::Run:
      break;
  }
  return keelson::host::RunGame(line, args);
}
