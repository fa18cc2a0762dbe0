#pragma once
// Runs a program as a user would, through the shell, and reads what it printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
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

// Starts `command` through the shell, which it replaces (the pid is the program's own), for a test
// that signals it; stdout and stderr go where the command redirects them.
inline pid_t StartProgram(const std::string& command) {
  const std::string line = "exec " + command;  // no allocation in the child
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// The exit code of a program StartProgram started; -1 when it did not exit normally or did not exit
// within `limit` (it is then killed).
inline int WaitForExit(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
