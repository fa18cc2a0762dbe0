#pragma once
// keelson run: the content system, the content update when a server is given, then the script's
// game (JsManager.StartGame), ticked every frame until the game quits or the frame count is reached.
#include <string>
#include <vector>

#include "command_line.h"

namespace keelson::host {

// The process exit code: the one the script quit with, 0 after --frames, 1 when the game cannot
// start, 2 for unusable content options.
int RunGame(const CommandLine& line, const std::vector<std::string>& args);

}  // namespace keelson::host
