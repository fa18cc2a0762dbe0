#pragma once
// The GPU side of the rendering benchmarks: one headless context per process, and a frame's end that
// waits for llvmpipe (a one-pixel read-back), so the rasterising is inside the frame time.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/render/gl_api.h"
#include "platform/render/headless_context.h"

namespace keelson::bench {

inline render::HeadlessContext& HeadlessGpu() {
  static render::HeadlessContext context;
  context.MakeCurrent();  // another benchmark in the process (SDL's) may have made its own current
  return context;
}

inline void SyncGpu(const render::Gl& gl, GLuint framebuffer) {
  uint8_t pixel[4];
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  benchmark::DoNotOptimize(pixel);
}

}  // namespace keelson::bench
