#pragma once
// The application: its folders, platform, command line, editor mode and the quit request.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/callback_list.h"

namespace keelson::engine {

struct QuitInfo {
  int exitCode;
};

class Application {
 public:
  // The host's built-in data folder (shipped resources); set by the host at start.
  static std::filesystem::path DataPath();
  static void SetDataPath(std::filesystem::path path);
  // Where the application keeps what it writes: $XDG_DATA_HOME/keelson, else ~/.local/share/keelson.
  // Created on first use.
  static std::filesystem::path PersistentDataPath();
  static std::string PlatformName();  // "Linux", ...
  static std::string Version();

  // The host's own command line, program name first.
  static const std::vector<std::string>& CommandLineArgs();
  static void SetCommandLineArgs(std::vector<std::string> args);

  // Development/editor mode of the host (keelson run --editor) as opposed to a player build.
  static bool IsEditor();
  static void SetEditor(bool editor);

  // Asks the frame loop to stop after the current frame; every component then gets its quit hook.
  static void Quit(int exitCode = 0);
  static bool QuitRequested();
  static int ExitCode();
  // Called once when the application quits, before the components' quit hooks.
  static CallbackList<const QuitInfo&>& Quitting();

  // Forgets a quit request (a new engine in the same process, as tests make).
  static void ResetQuit();
};

}  // namespace keelson::engine
