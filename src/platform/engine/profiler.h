#pragma once
// The frame profiler: spans of time written as a trace in the Chrome trace-event JSON format, which
// the browser's trace viewer and Perfetto open. Off by default; while off a trace point costs one
// relaxed atomic load, and a span's name is not even built (pass a callable to build it).
//
// Spans are complete events ("ph":"X") on the thread that measured them, with the thread's name as
// metadata. Events are buffered and written in batches; Stop writes the rest and closes the array
// (a trace cut short by a crash still opens: the format allows the missing end). Any thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace keelson::engine {

class Profiler {
 public:
  static bool Enabled() { return enabled_.load(std::memory_order_relaxed); }
  // Starts writing a trace to `file`, replacing a trace under way. Throws std::runtime_error naming
  // the file when it cannot be written.
  static void Start(const std::filesystem::path& file);
  // Writes what is buffered and closes the trace; nothing when none is under way.
  static void Stop();
  // The name the trace shows for the calling thread.
  static void NameThisThread(std::string name);
  // Microseconds on the trace's clock.
  static double Now();
  // A finished span of the calling thread.
  static void Complete(std::string_view category, std::string_view name, double start, double end);

  // Script spans: Begin opens one on the main thread, End closes the innermost. End with none open
  // throws std::logic_error.
  static void Begin(std::string name);
  static void End();

 private:
  static constinit inline std::atomic<bool> enabled_{false};
};

// Measures the enclosing scope. The name is a string, or a callable returning one that runs only while
// the profiler is on.
class ProfileSpan {
 public:
  template <class Name>
  ProfileSpan(const char* category, Name&& name) {
    if (!Profiler::Enabled()) return;
    category_ = category;
    if constexpr (std::is_invocable_v<Name>) {
      name_ = std::forward<Name>(name)();
    } else {
      name_ = std::string_view(name);
    }
    start_ = Profiler::Now();
  }
  ~ProfileSpan() {
    if (category_) Profiler::Complete(category_, name_, start_, Profiler::Now());
  }
  ProfileSpan(const ProfileSpan&) = delete;
  ProfileSpan& operator=(const ProfileSpan&) = delete;

 private:
  const char* category_ = nullptr;
  std::string name_;
  double start_ = 0;
};

}  // namespace keelson::engine
