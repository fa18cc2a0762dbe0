/*
 * Collects finished time spans as JSON text in memory and writes them to a trace file in batches.
 * Start opens the file and the event array, Complete appends an event under the trace's mutex, and
 * Stop flushes the rest and closes the array. Begin and End keep a stack of open script spans and
 * hand each closed one to Complete. The atomic flag is a quick early test; the open file, checked
 * under the mutex, decides whether an event is recorded.
 */
#include "platform/engine/profiler.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace keelson::engine {

namespace {

// Events wait in memory up to this much text, then go to the file together.
constexpr size_t kBatchBytes = 1 << 20;

// A steady clock does not jump when the system time is adjusted, so an end time cannot fall before
// its start.
const auto gClockStart = std::chrono::steady_clock::now();

struct Trace {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::string pending;
  bool first = true;
  // Not reset by Start, so a thread keeps its id across traces.
  int nextThread = 0;
};

Trace& TheTrace() {
  static Trace trace;
  return trace;
}

struct ThreadSlot {
  int id = -1;
  std::string name;
  int namedInTrace = -1;  // the trace generation that has this thread's name
};
thread_local ThreadSlot tThread;
// Start raises this before any event is written, so a thread named in an earlier trace is named
// again in the new one. The -1 in ThreadSlot matches no generation.
int gGeneration = 0;  // guarded by the trace's mutex

// No lock guards this stack, so Begin and End must stay on one thread.
std::vector<std::pair<std::string, double>>& ScriptSpans() {
  static std::vector<std::pair<std::string, double>> spans;
  return spans;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
}

void AppendNumber(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  out += text;
}

// With the trace's mutex held.
void BeginEvent(Trace& trace) {
  // The separator goes before each event except the first, because JSON allows no trailing comma.
  trace.pending += trace.first ? "\n" : ",\n";
  trace.first = false;
}

void FlushPending(Trace& trace) {
  if (trace.pending.empty() || !trace.file) return;
  std::fwrite(trace.pending.data(), 1, trace.pending.size(), trace.file);
  // Pushes the batch out of the C library's buffer, so a crash of the process loses only what is
  // still pending.
  std::fflush(trace.file);
  trace.pending.clear();
}

// With the trace's mutex held: the calling thread's id, named in this trace once.
int ThreadId(Trace& trace) {
  if (tThread.id < 0) tThread.id = trace.nextThread++;
  if (tThread.namedInTrace != gGeneration) {
    tThread.namedInTrace = gGeneration;
    std::string name = tThread.name.empty() ? "thread " + std::to_string(tThread.id) : tThread.name;
    BeginEvent(trace);
    trace.pending += R"({"name":"thread_name","ph":"M","pid":)" + std::to_string(::getpid()) +
                     ",\"tid\":" + std::to_string(tThread.id) + R"(,"args":{"name":")";
    AppendEscaped(trace.pending, name);
    trace.pending += "\"}}";
  }
  return tThread.id;
}

}  // namespace

void Profiler::Start(const std::filesystem::path& file) {
  // Must come before the lock: Stop takes the same mutex, which is not recursive.
  Stop();
  Trace& trace = TheTrace();
  std::lock_guard lock(trace.mutex);
  trace.file = std::fopen(file.c_str(), "wb");
  if (!trace.file) throw std::runtime_error("the trace file '" + file.string() + "' cannot be written");
  std::fputs("{\"displayTimeUnit\":\"ms\",\"traceEvents\":[", trace.file);
  trace.first = true;
  ++gGeneration;
  // Set last, so a failed open leaves the profiler off.
  enabled_.store(true, std::memory_order_relaxed);
}

void Profiler::Stop() {
  Trace& trace = TheTrace();
  std::lock_guard lock(trace.mutex);
  if (!trace.file) return;
  enabled_.store(false, std::memory_order_relaxed);
  FlushPending(trace);
  std::fputs("\n]}\n", trace.file);
  std::fclose(trace.file);
  trace.file = nullptr;
  // Spans still open are dropped; otherwise an End in the next trace could close one begun in this
  // one.
  ScriptSpans().clear();
}

void Profiler::NameThisThread(std::string name) {
  tThread.name = std::move(name);
  // Forces the new name to be written with this thread's next event, even if the trace already has
  // the old one.
  tThread.namedInTrace = -1;
}

double Profiler::Now() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - gClockStart).count();
}

void Profiler::Complete(std::string_view category, std::string_view name, double start, double end) {
  Trace& trace = TheTrace();
  std::lock_guard lock(trace.mutex);
  // A span that began while the profiler was on can finish after Stop; it is discarded here.
  if (!trace.file) return;
  // Must precede BeginEvent: ThreadId may append a whole naming event of its own, which would
  // otherwise land inside this one.
  const int tid = ThreadId(trace);
  BeginEvent(trace);
  std::string& out = trace.pending;
  out += R"({"name":")";
  AppendEscaped(out, name);
  out += R"(","cat":")";
  AppendEscaped(out, category);
  out += R"(","ph":"X","ts":)";
  AppendNumber(out, start);
  out += ",\"dur\":";
  AppendNumber(out, end - start);
  out += ",\"pid\":" + std::to_string(::getpid()) + ",\"tid\":" + std::to_string(tid) + "}";
  if (out.size() >= kBatchBytes) FlushPending(trace);
}

void Profiler::Begin(std::string name) {
  if (!Enabled()) return;
  ScriptSpans().emplace_back(std::move(name), Now());
}

void Profiler::End() {
  if (!Enabled()) return;
  auto& spans = ScriptSpans();
  if (spans.empty()) throw std::logic_error("Profiler.End: no span is open (Begin was not called)");
  // Takes the innermost span out of the stack before pop_back destroys its element: after Begin A
  // and Begin B, the first End reports B.
  auto [name, start] = std::move(spans.back());
  spans.pop_back();
  Complete("script", name, start, Now());
}

}  // namespace keelson::engine
