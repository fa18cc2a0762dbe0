#pragma once
// Writes every message as one line "time frame LEVEL message" to a UTF-8 text file. The line is built
// on the calling thread and written by the file's own writer thread, in order (log_file_writer.h): it
// is in the file within the flush interval, an error line at once, and lines still queued are written
// at Close, at exit and at a fatal signal. Lines written off the main thread carry "--" instead of the
// frame.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "logging/log_file_writer.h"
#include "logging/log_provider.h"

namespace Keelson {

class LogProviderFile final : public ILogProvider {
 public:
  // Creates the missing folders of `filePath` and replaces any file there; throws when either fails.
  explicit LogProviderFile(const std::filesystem::path& filePath,
                           std::chrono::milliseconds flushInterval = LogFileWriter::DefaultFlushInterval);

  void Verbose(std::string_view log) override;
  void Debug(std::string_view log) override;
  void Warning(std::string_view log) override;
  // Written, with every line before it, before it returns.
  void Error(std::string_view log) override;
  // Writes what is left; later lines are dropped; there is no reopening.
  void CloseLog() override;
  ILogProvider* GetProvider(const LogProviderType& type) override;

  // Returns once every line written so far is in the file.
  void Flush();

 private:
  // Never throws: a line that cannot be written is dropped.
  void WriteLine(std::string_view levelPrefix, std::string_view log, bool urgent) noexcept;

  LogFileWriter _writer;
};

// "yyyy-MM-ddTHH:mm:ss FF LEVEL ": the UTC time, the frame modulo 100 in two digits or "--" when there
// is no frame (a line from another thread), and the level word, each followed by a blank.
void AppendLogPrefix(std::string& out, std::time_t utcTime, std::optional<int64_t> frame,
                     std::string_view levelPrefix);

}  // namespace Keelson
