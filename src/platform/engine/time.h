#pragma once
// Frame and clock readings of the running engine. Main thread only, except RealtimeSinceStartup.
#include <cstdint>

namespace keelson::engine {

class Time {
 public:
  // Frames completed since the engine started; 0 during the first frame.
  static int64_t FrameCount();
  // Game seconds the last frame took (scaled).
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float TimeScale();
  static void SetTimeScale(float scale);
  // The length of a fixed step (game seconds), and how many steps one frame may run to catch up.
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static int32_t MaxFixedStepsPerFrame();
  static void SetMaxFixedStepsPerFrame(int32_t steps);
  // Game seconds since start at the beginning of this frame (scaled).
  static double GameTime();
  // Wall-clock seconds since the engine started; any thread.
  static double RealtimeSinceStartup();
};

}  // namespace keelson::engine
