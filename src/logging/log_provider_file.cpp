/*
 * Builds each log line on the calling thread and passes its pieces to the writer in one Append
 * call. The level methods differ in the level word and the urgent flag, which is set for errors
 * alone. The time text is cached per thread, while the frame text is built anew for each line.
 * AppendLogPrefix makes the same prefix from values given to it.
 */
#include "logging/log_provider_file.h"

#include <array>
#include <chrono>

#include "platform/engine/main_thread.h"
#include "platform/engine/time.h"

namespace Keelson {

namespace {

using keelson::engine::MainThread;
using keelson::engine::Time;

constexpr size_t TimeTextSize = 20;  // "yyyy-MM-ddTHH:mm:ss "

// Writes the last two decimal digits of a non-negative value and returns the place after them: 7
// gives "07", 123 gives "23".
char* TwoDigits(char* out, int value) {
  *out++ = static_cast<char>('0' + value / 10 % 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

// Fills exactly TimeTextSize characters and adds no terminator, so out needs room for 20.
void FormatTime(char* out, std::time_t utcTime) {
  std::tm utc{};
  gmtime_r(&utcTime, &utc);
  // tm_year counts from 1900 and tm_mon from 0: 2024 arrives as 124 and is written as 20, then 24.
  const int year = utc.tm_year + 1900;
  out = TwoDigits(out, year / 100);
  out = TwoDigits(out, year % 100);
  *out++ = '-';
  out = TwoDigits(out, utc.tm_mon + 1);
  *out++ = '-';
  out = TwoDigits(out, utc.tm_mday);
  *out++ = 'T';
  out = TwoDigits(out, utc.tm_hour);
  *out++ = ':';
  out = TwoDigits(out, utc.tm_min);
  *out++ = ':';
  out = TwoDigits(out, utc.tm_sec);
  *out = ' ';
}

// "FF " or "-- ".
void FormatFrame(char* out, std::optional<int64_t> frame) {
  if (frame) {
    TwoDigits(out, static_cast<int>(*frame % 100));
  } else {
    out[0] = out[1] = '-';
  }
  out[2] = ' ';
}

// The time text changes once a second: each thread keeps the last one it wrote.
struct TimeText {
  // -1 matches no current clock reading, so a thread's first line formats the text.
  std::time_t second = -1;
  std::array<char, TimeTextSize> text{};
};
thread_local TimeText tTimeText;

std::string_view CurrentTimeText() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  if (now != tTimeText.second) {
    FormatTime(tTimeText.text.data(), now);
    tTimeText.second = now;
  }
  return {tTimeText.text.data(), tTimeText.text.size()};
}

// Called in the initializer list so that the folders exist before _writer is built with the path.
const std::filesystem::path& WithParentFolders(const std::filesystem::path& filePath) {
  if (filePath.has_parent_path()) std::filesystem::create_directories(filePath.parent_path());
  return filePath;
}

}  // namespace

LogProviderFile::LogProviderFile(const std::filesystem::path& filePath,
                                 std::chrono::milliseconds flushInterval)
    : _writer(WithParentFolders(filePath), flushInterval) {}

void LogProviderFile::Verbose(std::string_view log) { WriteLine("VERBOSE", log, false); }
void LogProviderFile::Debug(std::string_view log) { WriteLine("DEBUG", log, false); }
void LogProviderFile::Warning(std::string_view log) { WriteLine("WARN", log, false); }
void LogProviderFile::Error(std::string_view log) { WriteLine("ERROR", log, true); }

void LogProviderFile::CloseLog() { _writer.Close(); }

ILogProvider* LogProviderFile::GetProvider(const LogProviderType& type) {
  return type.Accepts(*this) ? this : nullptr;
}

void LogProviderFile::Flush() { _writer.Flush(); }

void LogProviderFile::WriteLine(std::string_view levelPrefix, std::string_view log, bool urgent) noexcept {
  try {
    std::array<char, 3> frame;
    FormatFrame(frame.data(),
                MainThread::IsCurrent() ? std::optional<int64_t>(Time::FrameCount()) : std::nullopt);
    // The pieces are views of the local frame text, the thread's cached time and the caller's
    // message; none is sure to hold its content after this call returns.
    _writer.Append({CurrentTimeText(), {frame.data(), frame.size()}, levelPrefix, " ", log, "\n"}, urgent);
  } catch (...) {
  }
}

void AppendLogPrefix(std::string& out, std::time_t utcTime, std::optional<int64_t> frame,
                     std::string_view levelPrefix) {
  std::array<char, TimeTextSize> time;
  FormatTime(time.data(), utcTime);
  std::array<char, 3> frameText;
  FormatFrame(frameText.data(), frame);
  out.append(time.data(), time.size());
  out.append(frameText.data(), frameText.size());
  out += levelPrefix;
  out += ' ';
}

}  // namespace Keelson
