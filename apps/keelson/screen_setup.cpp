/*
 * Turns the parsed command line into a display and prepares what is drawn on it.
 * InstallScreenLayers needs a display already opened by OpenScreen, since it hands that screen's
 * height to the UI stage.
 */
#include "screen_setup.h"

#include "debugconsole/console_view.h"
#include "platform/engine/render_pipeline.h"
#include "platform/render/blur_grab_pass.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_stage.h"

namespace keelson::host {

std::unique_ptr<display::Display> OpenScreen(const CommandLine& line) {
  display::DisplayOptions options{line.width, line.height, static_cast<float>(line.dpi), std::nullopt};
  // Without a safe area on the command line the option stays nullopt.
  if (const auto& a = line.safeArea)
    options.safeArea = engine::Rect{float(a->x), float(a->y), float(a->width), float(a->height)};
  // The window is tested first, so it wins over the renderer choice: a windowed run with renderer
  // None still opens a window.
  if (line.window) return display::Display::OpenWindow(options);
  if (line.renderer == CommandLine::Renderer::None) return display::Display::OpenWithoutPixels(options);
  return display::Display::OpenHeadless(options);
}

void AddRenderFeatures() {
  render::BlurGrabPass::Settings settings;
  settings.m_BlurAmount = {24, 24};  // screen pixels: enough that the dialog stands out from the world
  settings.onlyWhileSampled = true;
  engine::RenderFeatures::Add(std::make_shared<render::BlurGrabPass>(settings));
}

void InstallScreenLayers(engine::Engine& engine, display::Display& screen) {
  ui::UiStage& stage = ui::UiStage::AddTo(engine);
  stage.TakeEngineInput(static_cast<float>(screen.GetGraphics().ScreenHeight()));
  ui::AddUiLayer(engine, stage);
  Bramble::Debuger::InstallConsoleView(engine);
}

}  // namespace keelson::host
