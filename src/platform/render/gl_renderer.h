#pragma once
// The renderer: draws the engine's cameras and renderers with OpenGL ES 3.0 on the current context.
// The screen is a render texture of its own, so headless and windowed frames are drawn alike and read
// back alike; every target is drawn with its top row first, as images are stored.
// A frame: the screen cleared to black (unless its first camera clears it), then per base camera
// (lowest depth first) and then each overlay camera of its stack:
//   clear; passes of BeforeRendering and BeforeRenderingOpaques; opaque renderers front to back;
//   AfterRenderingOpaques, BeforeRenderingTransparents; transparent renderers by sorting layer, order
//   and back to front; AfterRenderingTransparents, AfterRendering; the camera's temporaries released.
// Consecutive quads (or mesh triangles) of one texture and material are one draw. A texture is uploaded on
// first use and its GPU copy freed with it; a texture too large or a shader that fails is reported once, by
// name, and what uses it is not drawn. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/light.h"
#include "platform/engine/render_pipeline.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/renderer.h"
#include "platform/render/gl_api.h"
#include "platform/render/gpu_objects.h"
#include "platform/render/target_pool.h"

namespace keelson::render {

struct FrameStats {
  int draws = 0;  // draws of merged quads or triangles, over every camera
  int blits = 0;
  int quads = 0;
  int triangles = 0;         // of meshes
  int quadCommandDraws = 0;  // of command buffers' quads (the UI's)
};

// A read-back (a screenshot, a target's pixels) asked of a renderer that draws nothing.
class NoPixels : public std::runtime_error {
 public:
  NoPixels() : std::runtime_error("--renderer none draws no pixels to read back: run with --renderer gpu") {}
};

class GlRenderer {
 public:
  GlRenderer(const Gl& gl, int screenWidth, int screenHeight);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // `cameras` in any order (overlays are drawn through their base's stack only).
  void DrawFrame(std::span<engine::Camera* const> cameras, std::span<engine::Renderer* const> renderers,
                 const engine::SceneLighting& lighting = {});

  // Runs `commands` on the screen over what the cameras drew (the UI draws this way). Throws as a
  // pass's buffer does.
  void ExecuteOnScreen(const engine::CommandBuffer& commands);

  int ScreenWidth() const { return screen_->Width(); }
  int ScreenHeight() const { return screen_->Height(); }
  const std::shared_ptr<engine::RenderTexture>& Screen() const { return screen_; }
  // The framebuffer holding the screen's picture (a window copies it out).
  GLuint ScreenFramebuffer();
  // False over the table that draws nothing (no_driver_gl.h).
  bool DrawsPixels() const { return !gl_.drawsNothing; }
  // RGBA rows top to bottom. Throws NoPixels when it draws none.
  std::vector<uint8_t> ReadPixels(const engine::RenderTexture& target);
  std::vector<uint8_t> ReadScreen() { return ReadPixels(*screen_); }

  const FrameStats& LastFrame() const { return stats_; }
  int64_t LiveGpuObjects() const { return objects_->Live(); }
  int MaxTextureSize() const { return maxTextureSize_; }
  // Render targets kept for command buffers' temporaries, taken or free.
  size_t PooledTargets() const { return targets_.Size(); }
  const Gl& GetGl() const { return gl_; }

  struct Entry;  // a renderer as a camera sorts it

 private:
  struct Program;
  struct Run;
  struct CameraCache;
  struct GpuVertex {
    float x, y, z, u, v;
    uint8_t r, g, b, a;
  };
  class PassRunner;
  class QuadBatcher;

  void ClearScreenUnlessDrawnOver(std::span<engine::Camera* const> bases);
  void DrawCamera(const engine::Camera& camera, const std::shared_ptr<engine::RenderTexture>& target,
                  bool base, std::span<engine::Renderer* const> renderers);
  TextureCopy* Resident(const engine::Texture& texture);
  void BindTarget(const engine::RenderTexture& target);
  Program* ProgramFor(const std::shared_ptr<const engine::Shader>& shader);
  void BindMaterial(Program& program, const engine::Material& material, const engine::Texture& mainTexture);
  void Build(QuadBatcher& batcher, CameraCache& cache, const Entry& entry);
  // Sorts this frame's renderers of a camera from the cache's eye, from its last frame's order when it
  // has the same ones (`same`). Returns whether every renderer sorted reports its changes.
  bool Sort(CameraCache& cache, const engine::Camera& camera, std::span<engine::Renderer* const> renderers,
            bool same);
  void SetColor(GLint location, engine::Color color);
  void DrawRuns(std::span<const Run> runs, const engine::Matrix4x4& viewProjection);
  void Blit(const engine::RenderTexture& source, const engine::RenderTexture& destination,
            const engine::Material* material);
  void DrawQuadCommand(const engine::RenderTexture& target, const engine::CommandBuffer::DrawQuads& quads);

  const Gl& gl_;
  std::shared_ptr<GpuObjects> objects_ = std::make_shared<GpuObjects>();
  std::shared_ptr<engine::RenderTexture> screen_;
  TargetPool targets_;
  std::shared_ptr<engine::Material> plainCopy_;
  std::map<const engine::Shader*, std::unique_ptr<Program>> programs_;
  GLuint vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, meshArray_ = 0, meshIndexBuffer_ = 0;
  GLuint blitArray_ = 0, blitBuffer_ = 0;
  GLuint commandArray_ = 0, commandBuffer_ = 0;  // quads of command buffers, apart from the camera's
  std::shared_ptr<engine::Material> quadCommandMaterial_;
  engine::SceneLighting lighting_;
  // Each camera's sorted renderers and what they gave to draw, kept for its next frame: when the same
  // renderers come in the same order with the same quads, nothing is sorted or built again.
  std::map<const engine::Camera*, std::unique_ptr<CameraCache>> cameraCaches_;
  std::vector<Entry> opaque_, transparent_, scratch_;  // this frame's, before they replace a camera's
  std::vector<int32_t> slots_;               // where each renderer of the frame went, by its index
  int64_t frameNumber_ = 0;
  std::set<std::string> reportedFailures_;
  size_t indexedQuads_ = 0;
  GLint maxTextureSize_ = 0;
  FrameStats stats_;
};

}  // namespace keelson::render
