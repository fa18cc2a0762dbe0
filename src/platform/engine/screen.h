#pragma once
// The screen the game draws on: its size in pixels, its density and the safe area (the part no notch
// or rounded corner covers), set by the front-end. The design resolution is a setting of the game.
#include "platform/engine/texture.h"

namespace keelson::engine {

class Screen {
 public:
  static int Width() { return State().width; }
  static int Height() { return State().height; }
  static float Dpi() { return State().dpi; }
  // Pixels from the bottom left, as input positions.
  static Rect SafeArea() { return State().safeArea; }
  // The whole screen is safe.
  static void Set(int width, int height, float dpi) {
    Set(width, height, dpi, {0, 0, float(width), float(height)});
  }
  static void Set(int width, int height, float dpi, Rect safeArea) {
    State() = {width, height, dpi, safeArea};
  }

 private:
  struct Values {
    int width = 640, height = 1386;
    float dpi = 96;
    Rect safeArea{0, 0, 640, 1386};
  };
  static Values& State() {
    static Values values;
    return values;
  }
};

}  // namespace keelson::engine
