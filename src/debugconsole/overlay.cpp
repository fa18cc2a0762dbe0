#include "debugconsole/overlay.h"

#include <cmath>
#include <mutex>

namespace Bramble::Debuger {

namespace {
std::mutex gScreenMutex;
ScreenFacts gScreen;
}  // namespace

ScreenFacts CurrentScreen() {
  std::lock_guard lock(gScreenMutex);
  return gScreen;
}

void SetCurrentScreen(ScreenFacts screen) {
  std::lock_guard lock(gScreenMutex);
  gScreen = screen;
}

float OverlayScaleFactor(const ScreenFacts& screen, float referencePixels, bool isEditor) {
  const float pixels = static_cast<float>(screen.width) * static_cast<float>(screen.height);
  if (!(pixels > 0) || !(referencePixels > 0) || !(screen.dpi > 0)) return 1;
  return screen.dpi / 100.f * (isEditor ? 1.f : 0.5f) * std::sqrt(pixels / referencePixels);
}

}  // namespace Bramble::Debuger
