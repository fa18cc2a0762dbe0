#pragma once
// keelson author: editor-mode commands on a scene description's AreaMap, the changed scene written back.
#include "command_line.h"

namespace keelson::host {

// 0 on success; 1 with the reason on stderr when the scene cannot be read, built, changed or written
// (the scene file is then left as it was).
int RunAuthor(const CommandLine& line);

}  // namespace keelson::host
