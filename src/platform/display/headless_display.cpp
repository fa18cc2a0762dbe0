#include "platform/display/audio_output.h"
#include "platform/display/display.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/screen.h"
#include "platform/render/headless_context.h"

namespace keelson::display {
namespace {

class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(const DisplayOptions& options)
      : graphics_(context_.GetGl(), options.width, options.height) {
    engine::Screen::Set(
        options.width, options.height, options.dpi,
        options.safeArea.value_or(engine::Rect{0, 0, float(options.width), float(options.height)}));
  }
  render::Graphics& GetGraphics() override { return graphics_; }
  void Install(engine::Engine& engine) override {
    graphics_.Install(engine);
    // Nothing shows a headless frame, so nothing else hands its commands to the rasteriser: the
    // driver would keep every frame's queued draws and their buffers (gigabytes at fps 0).
    graphics_.SetPresenter([gl = &context_.GetGl()](render::GlRenderer&) { gl->Flush(); });
    try {
      audio_ = std::make_unique<AudioOutput>(true);
      audio_->Install(engine);
    } catch (const AudioUnavailable& e) {
      engine::EngineLog::Warning(std::string("Keelson: ") + e.what() + "; the game runs without sound");
    }
  }

 private:
  render::HeadlessContext context_;
  render::Graphics graphics_;
  std::unique_ptr<AudioOutput> audio_;
};

}  // namespace

std::unique_ptr<Display> Display::OpenHeadless(const DisplayOptions& options) {
  return std::make_unique<HeadlessDisplay>(options);
}

}  // namespace keelson::display
