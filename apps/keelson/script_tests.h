#pragma once
// keelson test: script test files run in the host itself. Each file is a CommonJS module whose every
// exported function is a test; it passes when it returns (or its promise resolves) and fails when it
// throws (or its promise rejects). Every file gets a fresh environment with every registered type, on
// one running engine, so promises, timers and native tasks behave as in the game. The engine draws
// with the GPU when the command line says so or, without --renderer, when a file's top comments say
// "@renderer gpu" (for its pictures, picture_expectations.h).
#include <string>
#include <vector>

#include "command_line.h"

namespace keelson::host {

// Prints a line per test and "N passed, N failed"; 0 when every test passed, 1 otherwise, 2 when the
// paths or the content cannot be used.
int RunScriptTests(const CommandLine& line, const std::vector<std::string>& args);

}  // namespace keelson::host
