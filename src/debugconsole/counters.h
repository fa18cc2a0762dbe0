#pragma once
// The overlay's counters. FPSCounter averages the per-frame rate over half a second; its frame count
// starts at 100, so the first reading is low. A frame that took no time (the first one, or frames run
// as fast as possible) gives no rate and is left out. MemoryCounter refreshes at most once a second:
// totalReserved is the process's resident memory, allocated the allocator's heap in use, monoMemory
// the script heap as the host reports it (SetScriptHeapProbe), 0 while nothing reports it.
#include <cstdint>
#include <functional>
#include <string>

namespace Bramble::Debuger {

class FPSCounter {
 public:
  // Takes the last frame's duration and the time scale from the engine.
  bool Update();
  bool Update(float frameSeconds, float timeScale);

  float current = 0;
  float updateInterval = 0.5f;
  float accum = 0;
  int frames = 100;
  float timeleft = 0.5f;
  float delta = 0;
};

class MemoryCounter {
 public:
  static constexpr double MEMORY_DIVIDER = 9.5367431640625e-07;

  // The argument does not change the interval.
  bool Update(int updateInterval);
  std::string ToString() const;

  // Bytes of the script heap; `collectFirst` asks for a full collection before measuring.
  using ScriptHeapProbe = std::function<int64_t(bool collectFirst)>;
  static void SetScriptHeapProbe(ScriptHeapProbe probe);
  static int64_t ScriptHeapBytes(bool collectFirst);

  float preTime = -10;
  float interval = 1;
  int64_t totalReserved = 0;
  int64_t allocated = 0;
  int64_t monoMemory = 0;
};

// A float in its shortest round-trip text form.
std::string FloatText(float value);

}  // namespace Bramble::Debuger
