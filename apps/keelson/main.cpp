// keelson: the host. Parses the command line and hands over to the command.
#include <openssl/crypto.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "author_command.h"
#include "command_line.h"
#include "game_run.h"
#include "platform/assets/component_registry.h"
#include "platform/engine/application.h"
#include "script/auto_static_code_register.h"
#include "script_tests.h"
#include "typings_command.h"

int main(int argc, char** argv) {
  // OpenSSL sets itself up on first use and keeps that thread's state for the process: here, on the
  // main thread, rather than on whichever content reader hashes first (a worker's copy is never freed).
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
  using keelson::host::CommandLine;
  std::vector<std::string> args(argv, argv + argc);
  CommandLine line;
  try {
    line = keelson::host::ParseCommandLine(args, KEELSON_DEMO_CONTENT_DIR);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "keelson: %s\n%s", e.what(), keelson::host::kUsage);
    return 2;
  }
  Keelson::AutoStaticCodeRegister::RegisterComponents(keelson::assets::ComponentRegistry::Global());
  switch (line.action) {
    case CommandLine::Action::Help:
      std::fputs(keelson::host::kUsage, stdout);
      return 0;
    case CommandLine::Action::Version:
      std::printf("keelson %s\n", keelson::engine::Application::Version().c_str());
      return 0;
    case CommandLine::Action::AuthorHelp:
      std::fputs(keelson::host::kAuthorUsage, stdout);
      return 0;
    case CommandLine::Action::Author:
      return keelson::host::RunAuthor(line);
    case CommandLine::Action::Typings:
      return keelson::host::WriteTypings(line);
    case CommandLine::Action::Test:
      return keelson::host::RunScriptTests(line, args);
    case CommandLine::Action::Run:
      break;
  }
  return keelson::host::RunGame(line, args);
}
