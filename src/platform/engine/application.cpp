/*
 * Process-wide state behind static functions. Quitting is only a request: Quit stores a code and
 * raises a flag, which others poll through QuitRequested. The mutex guards the data path alone.
 */
#include "platform/engine/application.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace keelson::engine {

namespace {
std::mutex gMutex;
std::filesystem::path gDataPath;
std::vector<std::string> gArgs;
bool gEditor = false;
std::atomic<bool> gQuitRequested{false};
std::atomic<int> gExitCode{0};
}  // namespace

std::filesystem::path Application::DataPath() {
  std::lock_guard lock(gMutex);
  return gDataPath;
}

void Application::SetDataPath(std::filesystem::path path) {
  std::lock_guard lock(gMutex);
  gDataPath = std::move(path);
}

std::filesystem::path Application::PersistentDataPath() {
  std::filesystem::path base;
  // A relative value is passed over: "data" falls through to HOME, and without that to the
  // temporary folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  auto path = base / "keelson";
  std::error_code ignored;
  // A failure to create the folder is not reported; the path is returned anyway, so callers meet
  // the error when they write.
  std::filesystem::create_directories(path, ignored);
  return path;
}

std::string Application::PlatformName() {
  utsname info{};
  return uname(&info) == 0 ? info.sysname : "Unknown";
}

std::string Application::Version() { return KEELSON_VERSION; }

const std::vector<std::string>& Application::CommandLineArgs() { return gArgs; }
void Application::SetCommandLineArgs(std::vector<std::string> args) { gArgs = std::move(args); }

bool Application::IsEditor() { return gEditor; }
void Application::SetEditor(bool editor) { gEditor = editor; }

void Application::Quit(int exitCode) {
  // The code is stored before the flag, so a thread that sees the request also reads its exit
  // code.
  gExitCode = exitCode;
  gQuitRequested = true;
}

bool Application::QuitRequested() { return gQuitRequested; }
int Application::ExitCode() { return gExitCode; }

CallbackList<const QuitInfo&>& Application::Quitting() {
  // Built on first call, so callbacks can be added even during static initialisation.
  static CallbackList<const QuitInfo&> event;
  return event;
}

void Application::ResetQuit() {
  gQuitRequested = false;
  gExitCode = 0;
}

}  // namespace keelson::engine
