#pragma once
// The console's log folder. Its own files are named by the local time they were started,
// "yyyy-MM-dd-HH-mm-ss.log"; pruning looks at those alone, ordered by the time in the name, and never
// touches a file it is told to keep (the one being written, the logging system's own file).
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace Bramble::Debuger {

inline constexpr size_t kPruneAbove = 50;
inline constexpr size_t kPruneKeep = 10;

// Editor: <data>/../Log; player build: <persistent data>/Log.
std::filesystem::path ConsoleLogFolder(bool isEditor);
std::string ConsoleLogFileName(const std::tm& localTime);
bool IsConsoleLogFileName(const std::string& name);
// Creates the folder, or when it holds more than 50 of the console's files keeps the 10 newest.
void PrepareConsoleLogFolder(const std::filesystem::path& folder,
                             const std::vector<std::filesystem::path>& keep);

}  // namespace Bramble::Debuger
