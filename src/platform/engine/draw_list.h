#pragma once
// What a screen layer hands the renderer each frame (the UI's is the model): quads and texts in draw
// order, in the layer's own units, each with the clip it is drawn under. A text is laid out by the renderer
// (its font's glyph atlas is its texture), one command for all of a field's colour spans. The renderer merges
// neighbours that share a texture and clip into one draw, so Batches() is the number of draws this list
// costs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/affine2d.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"

namespace keelson::engine {

// Where a text sits in its box.
enum class TextAlign : uint8_t { Left, Center, Right };
enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

// Bytes [begin, end) of a text take this colour; the rest takes the command's colour.
struct TextSpan {
  size_t begin, end;
  Color color;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

struct DrawCommand {
  enum class Kind : uint8_t { Quad, Text } kind = Kind::Quad;
  std::shared_ptr<const Texture> texture;  // quads; null for text
  Rect uv;                                 // texture pixels
  // Quads: when named, the global shader texture of that name (a copy of the cameras' picture) is drawn
  // instead of `texture`, each corner sampling it where the corner lies on the screen, so the quad shows
  // what was drawn behind it; nothing is drawn while no such global is set.
  std::string globalTexture;
  Vector2 corners[4];                      // top-left, top-right, bottom-right, bottom-left
  Color color;                             // quads: alpha already multiplied down the tree
  ClipRect clip;
  // Texts: the box's top-left at the origin of `transform` (into the layer's units), lines wrapped at
  // `wrapWidth` (0: only at line breaks) and aligned in the box; colours as written, then times
  // `alpha`.
  std::string text;
  std::vector<TextSpan> spans;
  Affine2D transform;
  float fontSize = 0, wrapWidth = 0, alpha = 1;
  float boxWidth = 0, boxHeight = 0;
  TextAlign align = TextAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Top;
};

inline bool SameClip(const ClipRect& a, const ClipRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class DrawList {
 public:
  void Clear() { commands_.clear(); }
  void Add(DrawCommand command) { commands_.push_back(std::move(command)); }
  const std::vector<DrawCommand>& Commands() const { return commands_; }
  size_t Batches() const {
    size_t batches = 0;
    for (size_t i = 0; i < commands_.size(); ++i)
      if (i == 0 || commands_[i].kind != commands_[i - 1].kind ||
          commands_[i].texture != commands_[i - 1].texture ||
          !SameClip(commands_[i].clip, commands_[i - 1].clip))
        ++batches;
    return batches;
  }

 private:
  std::vector<DrawCommand> commands_;
};

}  // namespace keelson::engine
