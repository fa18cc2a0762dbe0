#pragma once
// The performance overlay as data for the renderer: a screen-space canvas object "fps" under the
// console's object with a text object "text" under it. Without a screen the scale factor is 1.
#include <string>

#include "platform/engine/component.h"

namespace Bramble::Debuger {

struct ScreenFacts {
  int width = 0;
  int height = 0;
  float dpi = 0;
};

// The engine's screen, as the front-end set it.
ScreenFacts CurrentScreen();

// (dpi / 100) x (1 in the editor, else 0.5) x sqrt(pixels / reference pixels); 1 without a screen
// (no size, density or reference).
float OverlayScaleFactor(const ScreenFacts& screen, float referencePixels, bool isEditor);

class FpsCanvas final : public keelson::engine::Component {
 public:
  static constexpr int kSortingOrder = 10000;
  bool pixelPerfect = true;
  int sortingOrder = kSortingOrder;
  float scaleFactor = 1;
};

class FpsText final : public keelson::engine::Component {
 public:
  std::string text = "fps";
  int fontSize = 14;
  std::string alignment = "UpperRight";
  float anchorMin[2] = {0, 0}, anchorMax[2] = {1, 1}, pivot[2] = {0, 0};
};

}  // namespace Bramble::Debuger
