#pragma once
// Writes every message as one line "time frame LEVEL message" to a UTF-8 text file, flushed line by
// line so that a crash loses at most the line being written. One lock per provider keeps lines from
// several threads whole; lines written off the main thread carry "--" instead of the frame.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "logging/log_provider.h"

namespace Keelson {

class LogProviderFile final : public ILogProvider {
 public:
  // Creates the missing folders of `filePath` and replaces any file there; throws when either fails.
  explicit LogProviderFile(const std::filesystem::path& filePath);

  void Verbose(std::string_view log) override;
  void Debug(std::string_view log) override;
  void Warning(std::string_view log) override;
  void Error(std::string_view log) override;
  // Later lines are dropped; there is no reopening.
  void CloseLog() override;
  ILogProvider* GetProvider(const LogProviderType& type) override;

 private:
  // Never throws: a line that cannot be written is dropped.
  void WriteLine(std::string_view levelPrefix, std::string_view log) noexcept;

  std::mutex _lineMutex;
  std::ofstream _fileWriter;
  std::string _line;  // reused for every line, under _lineMutex
};

// "yyyy-MM-ddTHH:mm:ss FF LEVEL ": the UTC time, the frame modulo 100 in two digits or "--" when there
// is no frame (a line from another thread), and the level word, each followed by a blank.
void AppendLogPrefix(std::string& out, std::time_t utcTime, std::optional<int64_t> frame,
                     std::string_view levelPrefix);

}  // namespace Keelson
