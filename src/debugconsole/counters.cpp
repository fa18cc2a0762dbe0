/*
 * Samples frame rate and memory for display. Both counters are polled and return true only when
 * their readings have changed over to a new interval, so a caller can rebuild its text just then.
 * The script heap figure comes through a process-wide callback guarded by a mutex.
 */
#include "debugconsole/counters.h"

#include <charconv>
#include <mutex>

#include "debugconsole/process_memory.h"
#include "platform/engine/time.h"

namespace Bramble::Debuger {

namespace {
std::mutex gProbeMutex;
MemoryCounter::ScriptHeapProbe gProbe;
}  // namespace

bool FPSCounter::Update() {
  using keelson::engine::Time;
  return Update(Time::UnscaledDeltaTime(), Time::TimeScale());
}

bool FPSCounter::Update(float frameSeconds, float timeScale) {
  delta = frameSeconds;
  // Written as a negation so that NaN is rejected along with zero and negative times, before the
  // division below.
  if (!(delta > 0)) return false;
  timeleft -= delta;
  accum += timeScale / delta;
  ++frames;
  if (timeleft > 0) return false;
  // This is the mean of per-frame rates. Frames of 0.02 s at time scale 1 add 50 each; about 25
  // fill the first half second, giving roughly 1250 / 125 = 10, and later readings give 50.
  current = accum / static_cast<float>(frames);
  accum = 0;
  frames = 0;
  timeleft = updateInterval;
  return true;
}

void MemoryCounter::SetScriptHeapProbe(ScriptHeapProbe probe) {
  std::lock_guard lock(gProbeMutex);
  gProbe = std::move(probe);
}

int64_t MemoryCounter::ScriptHeapBytes(bool collectFirst) {
  ScriptHeapProbe probe;
  {
    std::lock_guard lock(gProbeMutex);
    // Copied under the lock and called outside it, so a slow probe does not hold up
    // SetScriptHeapProbe.
    probe = gProbe;
  }
  return probe ? probe(collectFirst) : 0;
}

bool MemoryCounter::Update(int) {
  const auto now = static_cast<float>(keelson::engine::Time::RealtimeSinceStartup());
  // With preTime starting at -10, the first call refreshes even at time 0.
  if (now - preTime < interval) return false;
  preTime = now;
  const ProcessMemory memory = ReadProcessMemory();
  totalReserved = memory.resident;
  allocated = memory.heapInUse;
  monoMemory = ScriptHeapBytes(false);
  return true;
}

std::string FloatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string MemoryCounter::ToString() const {
  // The divider is a factor to multiply by: 1048576 bytes give 1.
  auto mb = [](int64_t bytes) { return FloatText(static_cast<float>(bytes * MEMORY_DIVIDER)); };
  return "MEM(TOTAL):" + mb(totalReserved) + "MB\nMEM(ALLOC):" + mb(allocated) +
         "MB\nMEM(MONO):" + mb(monoMemory) + "MB";
}

}  // namespace Bramble::Debuger
