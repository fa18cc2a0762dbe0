#pragma once
// Log files keep their last lines when the process ends: at a normal exit every open log file is
// flushed, and at a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) the queued lines are
// written with async-signal-safe calls only before the signal goes on to the handler that was there
// before (or to its default action).
namespace Keelson {

class LogFileWriter;

// Installs the exit hook and the signal handlers on first use. At most MaxCrashFlushedFiles files are
// covered at once; a further one still works, but a crash may lose its last lines.
void RegisterForCrashFlush(LogFileWriter& writer);
void UnregisterFromCrashFlush(LogFileWriter& writer);

inline constexpr int MaxCrashFlushedFiles = 16;

}  // namespace Keelson
