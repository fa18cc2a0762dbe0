#pragma once
// The renderer's GPU objects: counted while alive (the figure the resource tests watch), and deleted
// on the main thread even when what owned them was dropped elsewhere — a texture asset can die on a
// content thread, so its copy only queues the names, and the renderer deletes them before it draws.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/texture.h"
#include "platform/render/gl_api.h"

namespace keelson::render {

class GpuObjects {
 public:
  enum class Kind : uint8_t { Texture, Framebuffer, Renderbuffer };
  void Created(int count = 1) { live_ += count; }
  void QueueDelete(Kind kind, GLuint name);
  // Main thread, context current.
  void DeleteQueued(const Gl& gl);
  int64_t Live() const { return live_; }

 private:
  struct Queued {
    Kind kind;
    GLuint name;
  };
  int64_t live_ = 0;  // main thread
  std::mutex mutex_;
  std::vector<Queued> queued_;
};

// What a texture carries for the renderer: its GPU texture, and for render targets their framebuffer
// and depth buffer. `unusable` marks one that failed (too large), reported once.
struct TextureCopy final : engine::Texture::GpuCopy {
  explicit TextureCopy(std::shared_ptr<GpuObjects> objects) : objects(std::move(objects)) {}
  ~TextureCopy() override;
  std::shared_ptr<GpuObjects> objects;
  GLuint texture = 0, framebuffer = 0, depth = 0;
  uint64_t version = 0;
  bool unusable = false;
};

}  // namespace keelson::render
