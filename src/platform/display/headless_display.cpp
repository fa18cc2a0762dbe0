#include "platform/display/audio_output.h"
#include "platform/display/display.h"
#include "platform/display/present_step.h"
#include "platform/engine/screen.h"
#include "platform/render/context_on_thread.h"
#include "platform/render/no_driver_gl.h"

namespace keelson::display {
namespace {

// Both headless front-ends: the renderer over `gl`, the screen of the options, and sound through
// SDL's dummy device, so a run without pixels plays its audio sources as one with them.
class Offscreen : public Display {
 public:
  template <class Context>
  Offscreen(Context& context, const DisplayOptions& options) : graphics_(context, options.width, options.height) {
    engine::Screen::Set(
        options.width, options.height, options.dpi,
        options.safeArea.value_or(engine::Rect{0, 0, float(options.width), float(options.height)}));
  }
  render::Graphics& GetGraphics() override { return graphics_; }
  void Install(engine::Engine& engine) override {
    graphics_.Install(engine);
    audio_.Install(engine);
  }

 protected:
  render::Graphics graphics_;

 private:
  AudioOutput audio_{true};
};

// The context comes first and goes last: the renderer is made on it. It is made on a thread of its
// own while the host starts; the renderer takes it when it is ready.
struct WithContext {
  render::HeadlessContextOnThread context;
};

class HeadlessDisplay final : private WithContext, public Offscreen {
 public:
  explicit HeadlessDisplay(const DisplayOptions& options) : Offscreen(context, options) {}
  void Install(engine::Engine& engine) override {
    Offscreen::Install(engine);
    // Nothing shows a headless frame, so nothing else hands its commands to the rasteriser: the
    // driver would keep every frame's queued draws and their buffers (gigabytes at fps 0).
    engine.AddSystem(std::make_unique<PresentStep>([this] {
                       if (render::GlRenderer* renderer = graphics_.MadeRenderer()) renderer->GetGl().Flush();
                     }),
                     engine::Phase::Present);
  }
};

}  // namespace

std::unique_ptr<Display> Display::OpenHeadless(const DisplayOptions& options) {
  return std::make_unique<HeadlessDisplay>(options);
}

std::unique_ptr<Display> Display::OpenWithoutPixels(const DisplayOptions& options) {
  return std::make_unique<Offscreen>(render::NoDriverGl(), options);
}

}  // namespace keelson::display
