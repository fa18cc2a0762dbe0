/*
 * Chooses, names and prunes the folder of console logs. The name format, the pattern check and the
 * sort depend on one another: fixed-width, zero-padded fields from year down to second make text
 * order equal time order, so a change to the format must be made in the pattern too.
 */
#include "debugconsole/log_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"

namespace Bramble::Debuger {

namespace fs = std::filesystem;

fs::path ConsoleLogFolder(bool isEditor) {
  using keelson::engine::Application;
  return isEditor ? Application::DataPath() / ".." / "Log" : Application::PersistentDataPath() / "Log";
}

std::string ConsoleLogFileName(const std::tm& t) {
  char name[64];
  // The C time structure counts years from 1900 and months from 0, hence the additions.
  std::snprintf(name, sizeof name, "%04d-%02d-%02d-%02d-%02d-%02d.log", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

// Checks the shape only, a digit wherever the pattern has a "d", and not whether the date exists.
bool IsConsoleLogFileName(const std::string& name) {
  static constexpr std::string_view kPattern = "dddd-dd-dd-dd-dd-dd.log";
  if (name.size() != kPattern.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (kPattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != kPattern[i])
      return false;
  }
  return true;
}

void PrepareConsoleLogFolder(const fs::path& folder, const std::vector<fs::path>& keep) {
  std::error_code error;
  if (!fs::exists(folder, error)) {
    fs::create_directories(folder, error);
    if (error)
      keelson::engine::EngineLog::Warning("console log folder " + folder.string() + ": " + error.message());
    // A folder that has just been created, or could not be, has nothing to prune.
    return;
  }
  std::vector<std::string> own;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(error) && IsConsoleLogFileName(name)) own.push_back(name);
  }
  if (own.size() <= kPruneAbove) return;
  // The names sort as their times do.
  std::sort(own.begin(), own.end(), std::greater<>());
  // With 51 files, indexes 10 to 50 are candidates, so up to 41 go. Protected files among them
  // stay in addition to the newest ten.
  for (size_t i = kPruneKeep; i < own.size(); ++i) {
    const fs::path path = folder / own[i];
    const bool kept = std::any_of(keep.begin(), keep.end(), [&](const fs::path& k) {
      // Compares the files themselves, so a differently spelled path to the same file still
      // protects it.
      return !k.empty() && fs::equivalent(k, path, error);
    });
    if (!kept) fs::remove(path, error);
  }
}

}  // namespace Bramble::Debuger
