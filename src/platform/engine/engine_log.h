#pragma once
// The engine log: every message is announced to subscribers on the thread that wrote it, with a stack
// trace, and the host prints it to stderr with its level. The stack trace is the script's where script
// wrote the message or failed (errors only: plain messages and warnings carry none). Messages written
// by native code carry the native stack only while SetNativeStacks is on: capturing it costs, and a
// developer asks for it when hunting where a message comes from.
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

  // Any thread. Off at start.
  static void SetNativeStacks(bool on);
  static bool NativeStacks();

  // Whether messages go to stderr (on by default; tests that expect errors may silence it).
  static void SetEchoToStderr(bool echo);
};

}  // namespace keelson::engine
