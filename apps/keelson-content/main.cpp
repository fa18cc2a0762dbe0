// keelson-content: builds, signs, verifies and lists content.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  keelson-content build SRC OUT --key KEY [--id ID]   pack SRC into bundles and a signed catalog in "
    "OUT\n"
    "  keelson-content keygen KEY                          write a new Ed25519 key to KEY and its public key "
    "to "
    "KEY.pub\n"
    "  keelson-content verify DIR|CATALOG --pub PUB        check signature, hashes and bundles\n"
    "  keelson-content ls DIR|CATALOG                      list bundles and assets\n"
    "  keelson-content serve DIR [--port P] [--read-deadline SECONDS] [--until-stdin-closes]\n"
    "                                                      serve built content over HTTP on loopback\n";

}  // namespace

int main(int argc, char** argv) {
  // The argument count is tested first, so argv[1] is not compared when no command was given. Help
  // is recognised only in the command's place; after a command, "--help" is passed on among its
  // arguments.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::cerr << kUsage;
    // Asking for help succeeds, while a missing command is wrong usage, though both print the same
    // text to stderr.
    return argc < 2 ? 2 : 0;
  }
  std::string command = argv[1];
  // With a command alone, both ends of the range are equal and args is empty; each subcommand gets
  // only what follows its name.
  std::vector<std::string> args(argv + 2, argv + argc);
  namespace tool = keelson::content_tool;
  if (command == "build") return tool::Build(args);
  if (command == "keygen") return tool::Keygen(args);
  if (command == "verify") return tool::Verify(args);
  if (command == "ls") return tool::List(args);
  if (command == "serve") return tool::Serve(args);
  std::cerr << "keelson-content: unknown command '" << command << "'\n" << kUsage;
  return 2;
}
