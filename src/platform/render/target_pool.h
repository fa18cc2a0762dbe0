#pragma once
// The render targets behind command buffers' temporaries, kept between frames by descriptor. A pass
// that asks for a temporary every frame draws into the same target each time instead of making one,
// and its driver memory, every frame (made and deleted that often, llvmpipe's memory kept growing).
// A target is free when only the pool holds it: a camera gives its temporaries back when it has been
// drawn, and a global shader texture that names one holds it until the global is replaced. A free
// target the frames have not asked for in kIdleFrames is dropped. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/render_texture.h"

namespace keelson::render {

class TargetPool {
 public:
  static constexpr uint64_t kIdleFrames = 3;

  // A free target of that descriptor (its pixels are what was drawn into it last), or a new one.
  std::shared_ptr<engine::RenderTexture> Take(const engine::RenderTextureDescriptor& descriptor,
                                              engine::FilterMode filter);
  // At the end of every frame: drops the targets idle for too long.
  void EndFrame();
  size_t Size() const { return targets_.size(); }

 private:
  struct Kept {
    std::shared_ptr<engine::RenderTexture> target;
    uint64_t lastTaken;
  };
  std::vector<Kept> targets_;
  uint64_t frame_ = 0;
};

}  // namespace keelson::render
