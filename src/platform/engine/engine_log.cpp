/*
 * Sends each message out on the calling thread, first to stderr while echo is on, then to the
 * subscribers of one process-wide list. The level helpers capture a stack trace and pass it to
 * Write, which uses the trace it is given.
 */
#include "platform/engine/engine_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/engine/stack_trace.h"

namespace keelson::engine {

namespace {
std::atomic<bool> gEcho{true};
std::mutex gStderrMutex;
}  // namespace

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

CallbackList<const LogMessage&>& EngineLog::MessageReceived() {
  // Built on first use, so code that runs during static initialization can already subscribe or
  // log.
  static CallbackList<const LogMessage&> event;
  return event;
}

void EngineLog::SetEchoToStderr(bool echo) { gEcho = echo; }

void EngineLog::Write(LogType type, std::string_view message, std::string stackTrace) {
  if (gEcho) {
    // Keeps lines from different threads whole. It is released before the subscribers run, so one
    // that logs again does not block here.
    std::lock_guard lock(gStderrMutex);
    // The explicit lengths are needed because a string_view need not end in a null.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogTypeName(type).size()), LogTypeName(type).data(),
                 static_cast<int>(message.size()), message.data());
  }
  MessageReceived().Invoke(LogMessage{std::string(message), std::move(stackTrace), type});
}

void EngineLog::Info(std::string_view message) { Write(LogType::Log, message, CaptureStackTrace(1)); }
void EngineLog::Warning(std::string_view message) { Write(LogType::Warning, message, CaptureStackTrace(1)); }
void EngineLog::Error(std::string_view message) { Write(LogType::Error, message, CaptureStackTrace(1)); }
void EngineLog::Exception(std::string_view message) {
  Write(LogType::Exception, message, CaptureStackTrace(1));
}

}  // namespace keelson::engine
