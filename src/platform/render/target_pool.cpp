/*
 * Hands out render targets by first fit over one list, telling free ones by their reference count,
 * and ages that list by a frame counter which EndFrame advances.
 */
#include "platform/render/target_pool.h"

#include <algorithm>

namespace keelson::render {

std::shared_ptr<engine::RenderTexture> TargetPool::Take(const engine::RenderTextureDescriptor& descriptor,
                                                        engine::FilterMode filter) {
  auto free = std::find_if(targets_.begin(), targets_.end(), [&](const Kept& k) {
    return k.target.use_count() == 1 && k.target->Descriptor() == descriptor;
  });
  if (free == targets_.end())
    free = targets_.insert(targets_.end(), {std::make_shared<engine::RenderTexture>(descriptor), 0});
  free->lastTaken = frame_;
  free->target->SetFilter(filter);
  return free->target;
}

void TargetPool::EndFrame() {
  ++frame_;
  // A target last taken in frame 5 stays while the counter reads 8 (8 - 5 is not over 3) and goes
  // when it reads 9.
  std::erase_if(targets_,
                [&](const Kept& k) { return k.target.use_count() == 1 && frame_ - k.lastTaken > kIdleFrames; });
}

}  // namespace keelson::render
