/*
 * Works out where log files belong, without creating a file or directory. NextLogPath keeps the
 * current path or builds a new one named after the given time.
 */
#include "logging/log_path.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Keelson {

std::optional<std::string> NextLogPath(const LogSettings& settings, const std::string& rootDirectory,
                                       const std::optional<std::string>& currentLogPath,
                                       bool fileProviderInstalled, const std::tm& localNow) {
  if (!settings.LogToFile) return fileProviderInstalled ? std::nullopt : currentLogPath;

  // An absolute LogFileDir replaces the root directory, as the path operator defines.
  const auto wantedDirectory = std::filesystem::path(rootDirectory) / settings.LogFileDir;
  if (fileProviderInstalled && currentLogPath &&
      std::filesystem::path(*currentLogPath).parent_path().string() == wantedDirectory.string()) {
    // The directories are compared as text, so another spelling of the same directory starts a new
    // file.
    return currentLogPath;
  }
  char fileName[64];
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024-01.
  std::snprintf(fileName, sizeof fileName, "%04d-%02d-%02d-%02d-%02d-%02d.log", localNow.tm_year + 1900,
                localNow.tm_mon + 1, localNow.tm_mday, localNow.tm_hour, localNow.tm_min, localNow.tm_sec);
  return (wantedDirectory / fileName).string();
}

std::filesystem::path EditorLogPath() {
  std::filesystem::path localApplicationData;
  // A relative XDG_DATA_HOME is passed over in favour of HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    localApplicationData = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    localApplicationData = std::filesystem::path(home) / ".local" / "share";
  } else {
    throw std::runtime_error("no local application-data folder: neither XDG_DATA_HOME nor HOME is set");
  }
  return localApplicationData / "keelson" / "Editor.log";
}

}  // namespace Keelson
