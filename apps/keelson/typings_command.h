#pragma once
// keelson typings: the TypeScript declarations of every script-visible type, for script authors.
#include "command_line.h"

namespace keelson::host {

// Writes to line.typingsOut, or stdout when it is empty. 0 on success, 1 when the file cannot be written.
int WriteTypings(const CommandLine& line);

}  // namespace keelson::host
