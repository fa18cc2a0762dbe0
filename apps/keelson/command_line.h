#pragma once
// The host's command line: keelson run [--content DIR] [--frames N] [--fps F] [--editor] | --help | --version
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace keelson::host {

struct CommandLine {
  enum class Action { Run, Help, Version } action = Action::Run;
  std::filesystem::path content;
  std::optional<int64_t> frames;
  double fps = 60;
  bool editor = false;
};

// Throws std::invalid_argument with a message that names the bad word.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::filesystem::path defaultContent);

extern const char* const kUsage;

}  // namespace keelson::host
