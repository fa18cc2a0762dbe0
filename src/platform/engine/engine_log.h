#pragma once
// The engine log: every message carries the caller's stack trace and is announced to subscribers on
// the thread that wrote it. The host prints every message to stderr with its level.
#include <string>
#include <string_view>

#include "platform/engine/callback_list.h"

namespace keelson::engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

std::string_view LogTypeName(LogType type);

struct LogMessage {
  std::string message;
  std::string stackTrace;
  LogType type;
};

class EngineLog {
 public:
  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  // A failure that nobody caught (a throwing callback, a failed fire-and-forget task).
  static void Exception(std::string_view message);
  static void Write(LogType type, std::string_view message, std::string stackTrace);

  // Called for every message, on the writing thread; subscribers must be thread-safe.
  static CallbackList<const LogMessage&>& MessageReceived();

  // Whether messages go to stderr (on by default; tests that expect errors may silence it).
  static void SetEchoToStderr(bool echo);
};

}  // namespace keelson::engine
