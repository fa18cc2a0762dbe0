#pragma once
// Screen layers: what is drawn over the cameras' picture (the UI, the console, overlays). Each hands
// the renderer a draw list a frame, in units of its own that are `scale` screen pixels each, and the
// renderer draws them after the cameras in the order of their places: the lower slot first (under the
// higher), then by name, layers of one name in the order they were added. The order of adding decides
// nothing else. Layers live as long as the engine. Main thread only.
#include <exception>
#include <string>

#include "platform/engine/draw_list.h"

namespace keelson::engine {

struct ScreenLayerPlace {
  std::string name;  // readable; the renderer's messages name it
  int slot = 0;
};

// Screen pixels, from the top left.
struct ScreenSize {
  int width = 0, height = 0;
};

// A text command's size as the renderer lays it out, in the list's units, `scale` screen pixels a
// unit (measuring is laying out: what is measured in a frame is not laid out again to draw it). Zero
// when the renderer has no font.
struct TextExtent {
  float width = 0, height = 0;
};
class TextMeasure {
 public:
  virtual TextExtent Measure(const DrawCommand& text, float scale) = 0;

 protected:
  ~TextMeasure() = default;
};

struct LayerFrame {
  const DrawList* list = nullptr;  // null: nothing this frame
  float scale = 1;                 // screen pixels a unit of the list
};

class ScreenLayer {
 public:
  virtual ~ScreenLayer() = default;
  // Asked once, when the layer is added.
  virtual ScreenLayerPlace Place() const = 0;
  // Asked once a frame, in the render phase after the cameras drew. The list stays as it is until the
  // next call.
  virtual LayerFrame Frame(ScreenSize screen, TextMeasure& text) = 0;
  // The frame's list (or the layer's Frame) could not be drawn; the next frames draw it again.
  virtual void DrawFailed(const std::exception& error) = 0;
};

}  // namespace keelson::engine
