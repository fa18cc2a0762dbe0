#pragma once
// The subcommands of keelson-content. Each returns the process exit code: 0 done, 1 failed (the
// reason printed to stderr), 2 wrong usage.
#include <string>
#include <vector>

namespace keelson::content_tool {

int Build(const std::vector<std::string>& args);
int Keygen(const std::vector<std::string>& args);
int Verify(const std::vector<std::string>& args);
int List(const std::vector<std::string>& args);
// Serves built content over HTTP on loopback until interrupted (or until standard input closes).
int Serve(const std::vector<std::string>& args);

}  // namespace keelson::content_tool
