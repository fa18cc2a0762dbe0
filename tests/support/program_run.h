#pragma once
// Runs a program as a user would, through the shell, and reads what it printed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace keelson::testing {

struct Outcome {
  int exitCode;        // -1 when it did not exit normally
  std::string output;  // stdout and stderr together
};

// A word for the shell, in single quotes.
inline std::string Quoted(const std::string& word) { return "'" + word + "'"; }

inline Outcome RunProgram(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, "cannot start " + command};
  std::string output;
  std::array<char, 4096> buffer{};
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Every line appears in the output, in this order.
inline void ExpectInOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t from = 0;
  for (const auto& line : lines) {
    const size_t at = output.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing, or out of order: \"" << line << "\"\n" << output;
    from = at + line.size();
  }
}

}  // namespace keelson::testing
