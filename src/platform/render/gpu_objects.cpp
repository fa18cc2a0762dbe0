/*
 * Carries GPU object names from the thread that drops a texture's copy to the one that may call
 * OpenGL: the destructor queues them, DeleteQueued deletes them.
 */
#include "platform/render/gpu_objects.h"

namespace keelson::render {

void GpuObjects::QueueDelete(Kind kind, GLuint name) {
  // Zero names no object; queued, it would still lower live_ in DeleteQueued.
  if (name == 0) return;
  std::lock_guard lock(mutex_);
  queued_.push_back({kind, name});
}

void GpuObjects::DeleteQueued(const Gl& gl) {
  // Swapped out so the lock is not held during GL calls.
  std::vector<Queued> queued;
  {
    std::lock_guard lock(mutex_);
    queued.swap(queued_);
  }
  for (const Queued& q : queued) {
    switch (q.kind) {
      case Kind::Texture:
        gl.DeleteTextures(1, &q.name);
        break;
      case Kind::Framebuffer:
        gl.DeleteFramebuffers(1, &q.name);
        break;
      case Kind::Renderbuffer:
        gl.DeleteRenderbuffers(1, &q.name);
        break;
    }
  }
  live_ -= static_cast<int64_t>(queued.size());
}

TextureCopy::~TextureCopy() {
  objects->QueueDelete(GpuObjects::Kind::Texture, texture);
  objects->QueueDelete(GpuObjects::Kind::Framebuffer, framebuffer);
  objects->QueueDelete(GpuObjects::Kind::Renderbuffer, depth);
}

}  // namespace keelson::render
