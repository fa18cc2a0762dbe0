#pragma once
// Where Log's file is or would be written. Deciding the path is all this does: creating the file and
// installing a provider for it is up to the caller.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "logging/log_settings.h"

namespace Keelson {

// The path after applying `settings`:
// - LogToFile false: null when a file provider is installed, else `currentLogPath`;
// - LogToFile true: `currentLogPath` when a file provider is installed and that path already lies in
//   <rootDirectory>/<LogFileDir>; else a new file "yyyy-MM-dd-HH-mm-ss.log" (of `localNow`) there.
std::optional<std::string> NextLogPath(const LogSettings& settings, const std::string& rootDirectory,
                                       const std::optional<std::string>& currentLogPath,
                                       bool fileProviderInstalled, const std::tm& localNow);

// The editor's own log file: keelson/Editor.log in the local application-data folder ($XDG_DATA_HOME,
// else ~/.local/share). Throws std::runtime_error when neither is set.
std::filesystem::path EditorLogPath();

}  // namespace Keelson
