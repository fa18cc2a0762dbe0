#pragma once
// The host's command line: run, test, typings, --help and --version (kUsage spells them out).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace keelson::host {

struct CommandLine {
  enum class Action { Run, Test, Typings, Help, Version } action = Action::Run;
  std::filesystem::path content;
  std::string contentUrl;
  std::filesystem::path contentKey;
  std::optional<int64_t> frames;
  double fps = 60;
  bool editor = false;
  std::filesystem::path trace;  // empty: no profile
  std::optional<int> remoteConsole;  // the remote console's port, when it listens from the start
  bool watch = false;  // run: hot reload of a loose content folder's scripts
  // test: the script test files (or folders of them), and the folder module names start from.
  std::vector<std::filesystem::path> testPaths;
  std::filesystem::path testRoot = ".";
  // typings: the file to write; empty for stdout.
  std::filesystem::path typingsOut;
};

// Throws std::invalid_argument with a message that names the bad word.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::filesystem::path defaultContent);

extern const char* const kUsage;

}  // namespace keelson::host
