#pragma once
// A texture the GPU draws into: RGBA8 colour, an optional 32-bit depth buffer, and the multisample
// count it was asked for (recorded; the renderer draws single-sampled). A camera draws into it instead
// of the screen when it is the camera's target; a later camera samples it like any texture.
// Live() counts the render textures alive in the process (the figure the resource tests and the
// console's memory report watch).
#include <atomic>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/engine/texture.h"

namespace keelson::engine {

struct RenderTextureDescriptor {
  int width = 0;
  int height = 0;
  int depthBits = 32;  // 0 or 32
  int sampleCount = 1;
  friend bool operator==(const RenderTextureDescriptor&, const RenderTextureDescriptor&) = default;
};

class RenderTexture final : public Texture {
 public:
  explicit RenderTexture(RenderTextureDescriptor descriptor) : descriptor_(descriptor) {
    if (descriptor.width <= 0 || descriptor.height <= 0)
      throw std::invalid_argument("a render texture needs a positive size, not " +
                                  std::to_string(descriptor.width) + "x" + std::to_string(descriptor.height));
    if (descriptor.depthBits != 0 && descriptor.depthBits != 32)
      throw std::invalid_argument("a render texture's depth is 0 or 32 bits, not " +
                                  std::to_string(descriptor.depthBits));
    if (descriptor.sampleCount < 1) throw std::invalid_argument("a render texture needs 1 sample or more");
    ++live_;
  }
  ~RenderTexture() override { --live_; }
  static int64_t Live() { return live_; }
  int Width() const override { return descriptor_.width; }
  int Height() const override { return descriptor_.height; }
  std::span<const uint8_t> Pixels() const override { return {}; }
  const RenderTextureDescriptor& Descriptor() const { return descriptor_; }

 private:
  static inline std::atomic<int64_t> live_ = 0;  // dropped on whichever thread lets one go
  RenderTextureDescriptor descriptor_;
};

}  // namespace keelson::engine
