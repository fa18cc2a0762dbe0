#include "logging/log_provider_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/engine/main_thread.h"
#include "platform/engine/time.h"

namespace Keelson {

using keelson::engine::MainThread;
using keelson::engine::Time;

LogProviderFile::LogProviderFile(const std::filesystem::path& filePath) {
  if (filePath.has_parent_path()) std::filesystem::create_directories(filePath.parent_path());
  _fileWriter.open(filePath, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!_fileWriter.is_open()) {
    throw std::runtime_error("cannot open log file \"" + filePath.string() + "\": " + std::strerror(errno));
  }
}

void LogProviderFile::Verbose(std::string_view log) { WriteLine("VERBOSE", log); }
void LogProviderFile::Debug(std::string_view log) { WriteLine("DEBUG", log); }
void LogProviderFile::Warning(std::string_view log) { WriteLine("WARN", log); }
void LogProviderFile::Error(std::string_view log) { WriteLine("ERROR", log); }

void LogProviderFile::CloseLog() {
  std::lock_guard lock(_lineMutex);
  _fileWriter.close();
}

ILogProvider* LogProviderFile::GetProvider(const LogProviderType& type) {
  return type.Accepts(*this) ? this : nullptr;
}

void LogProviderFile::WriteLine(std::string_view levelPrefix, std::string_view log) noexcept {
  try {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const auto frame = MainThread::IsCurrent() ? std::optional<int64_t>(Time::FrameCount()) : std::nullopt;
    std::lock_guard lock(_lineMutex);
    if (!_fileWriter.is_open()) return;
    _line.clear();
    AppendLogPrefix(_line, now, frame, levelPrefix);
    _line += log;
    _line += '\n';
    _fileWriter.write(_line.data(), static_cast<std::streamsize>(_line.size()));
    _fileWriter.flush();
    // A failed line (disk full) is dropped; clearing the state lets the next one try again.
    if (!_fileWriter.good()) _fileWriter.clear();
  } catch (...) {
  }
}

void AppendLogPrefix(std::string& out, std::time_t utcTime, std::optional<int64_t> frame,
                     std::string_view levelPrefix) {
  std::tm utc{};
  gmtime_r(&utcTime, &utc);
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d ", utc.tm_year + 1900,
                                   utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  out.append(text, static_cast<size_t>(length));
  if (frame) {
    const auto twoDigits = static_cast<int>(*frame % 100);
    out += static_cast<char>('0' + twoDigits / 10);
    out += static_cast<char>('0' + twoDigits % 10);
  } else {
    out += "--";
  }
  out += ' ';
  out += levelPrefix;
  out += ' ';
}

}  // namespace Keelson
