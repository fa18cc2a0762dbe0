#pragma once
// The front-end the host draws through: headless (an EGL surfaceless context; the default and CI's),
// headless without pixels (`--renderer none`: no graphics library is loaded, the renderer runs its
// frame over a GL that draws nothing and refuses read-backs) or a desktop window. All draw the same
// frames with the same renderer; the front-end only decides where the picture goes. Open it before
// the engine and let the engine go first.
#include <memory>
#include <optional>

#include "platform/engine/texture.h"
#include "platform/render/graphics.h"
#include "platform/render/headless_context.h"

namespace keelson::display {

struct DisplayOptions {
  int width = 640;  // the design resolution
  int height = 1386;
  // Headless, the screen's density and safe area (pixels from the bottom left; the whole screen when
  // not given). A window takes its density from the display, scaled as its picture is.
  float dpi = 96;
  std::optional<engine::Rect> safeArea;
};

class Display {
 public:
  // Throws render::GraphicsUnavailable naming what is missing.
  static std::unique_ptr<Display> OpenHeadless(const DisplayOptions& options);
  static std::unique_ptr<Display> OpenWithoutPixels(const DisplayOptions& options);
  // A desktop window (SDL2) of the design's aspect that fits the display.
  static std::unique_ptr<Display> OpenWindow(const DisplayOptions& options);
  virtual ~Display() = default;
  virtual render::Graphics& GetGraphics() = 0;
  // Adds the drawing, the front-end's own present step and, when there is an audio device, the
  // sound to the engine's frame.
  virtual void Install(engine::Engine& engine) = 0;
};

}  // namespace keelson::display
