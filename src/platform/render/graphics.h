#pragma once
// The renderer as engine systems: in the render phase the renderers and cameras that are active and
// enabled are drawn, lit by the lights that are, and then the engine's screen layers over them; in the
// present phase the frame's screenshots are written ("Screenshots"; the front-end's own present step
// shows the picture after them). A front-end makes the context, then Graphics, then Install; Graphics
// outlives nothing of the engine it is installed in, so the engine (whose systems refer to it) goes first.
// Over a context still being made on another thread, the frames before it is ready are drawn by a
// renderer without pixels (as `--renderer none` draws: the same passes and script-visible results),
// and the renderer is made on the context when it is ready; Renderer() waits for it.
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/light.h"
#include "platform/render/context_on_thread.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/screen_pass.h"

namespace keelson::render {

struct Screenshot {
  int64_t frame;  // the n-th frame drawn from when it was added, from 1
  std::filesystem::path path;
};

class Graphics {
 public:
  Graphics(const Gl& gl, int screenWidth, int screenHeight);
  Graphics(HeadlessContextOnThread& pending, int screenWidth, int screenHeight);
  ~Graphics();

  void Install(engine::Engine& engine);
  // Waits for a context still being made; throws GraphicsUnavailable when its making failed.
  GlRenderer& Renderer();
  // What this frame draws with: the renderer, or while its context is being made (or when that
  // failed: Renderer() says why) the one without pixels. Never waits; a frame is drawn by one of them.
  GlRenderer& FrameRenderer() { return renderer_ ? *renderer_ : *withoutPixels_; }
  // The renderer once a context was taken; null before (never waits).
  GlRenderer* MadeRenderer() { return renderer_.get(); }
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  // The renderer's largest texture side, which a context still being made gives when it is ready.
  std::shared_future<int> MaxTextureSize();
  int64_t FramesDrawn() const { return framesDrawn_; }

  // Throws NoPixels when the renderer draws none.
  void AddScreenshot(Screenshot screenshot) {
    if (!Renderer().DrawsPixels()) throw NoPixels();
    screenshot.frame += framesDrawn_;
    screenshots_.push_back(std::move(screenshot));
  }
  // The pass that draws `layer` of the engine it is installed in, made when first asked for.
  ScreenPass& LayerPass(const engine::ScreenLayer& layer);

 private:
  class Drawables;
  template <class L>
  class Lights;
  class Cameras;
  class ScreenLayers;
  class Screenshots;
  void WriteScreenshots();
  void BeginFrame();  // takes a pending context that is ready

  HeadlessContextOnThread* pending_ = nullptr;
  int screenWidth_, screenHeight_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<GlRenderer> withoutPixels_;  // until the pending context is ready
  Drawables* drawables_ = nullptr;
  Lights<engine::Light2D>* lights2D_ = nullptr;
  Lights<engine::Light>* lights3D_ = nullptr;
  ScreenLayers* screenLayers_ = nullptr;
  int64_t framesDrawn_ = 0;
  std::vector<Screenshot> screenshots_;
};

}  // namespace keelson::render
