/*
 * Reads the screen's size and density and derives the overlay's scale from them.
 */
#include "debugconsole/overlay.h"

#include <cmath>

#include "platform/engine/screen.h"

namespace Bramble::Debuger {

ScreenFacts CurrentScreen() {
  using keelson::engine::Screen;
  return {Screen::Width(), Screen::Height(), Screen::Dpi()};
}

float OverlayScaleFactor(const ScreenFacts& screen, float referencePixels, bool isEditor) {
  const float pixels = static_cast<float>(screen.width) * static_cast<float>(screen.height);
  // Written as !(x > 0) so that NaN takes this exit too, before the division and the root.
  if (!(pixels > 0) || !(referencePixels > 0) || !(screen.dpi > 0)) return 1;
  return screen.dpi / 100.f * (isEditor ? 1.f : 0.5f) * std::sqrt(pixels / referencePixels);
}

}  // namespace Bramble::Debuger
