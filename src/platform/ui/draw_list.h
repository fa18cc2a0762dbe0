#pragma once
// What the UI hands a renderer each frame: quads and text runs in draw order, in root coordinates,
// each with the clip it is drawn under. The renderer merges neighbours that share a texture into one
// draw, so Batches() is the number of draws this list costs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/ui/geometry.h"

namespace keelson::ui {

struct DrawCommand {
  enum class Kind : uint8_t { Quad, Text } kind = Kind::Quad;
  const engine::Texture* texture = nullptr;  // null: a flat colour (or the glyph atlas, for text)
  engine::Rect uv;                           // texture pixels
  engine::Vector2 corners[4];                // top-left, top-right, bottom-right, bottom-left
  engine::Color color;                       // alpha already multiplied down the tree
  ClipRect clip;
  std::string text;  // text runs
  float fontSize = 0;
};

class DrawList {
 public:
  void Clear() { commands_.clear(); }
  void Add(DrawCommand command) { commands_.push_back(std::move(command)); }
  const std::vector<DrawCommand>& Commands() const { return commands_; }
  size_t Batches() const {
    size_t batches = 0;
    for (size_t i = 0; i < commands_.size(); ++i)
      if (i == 0 || commands_[i].kind != commands_[i - 1].kind ||
          commands_[i].texture != commands_[i - 1].texture)
        ++batches;
    return batches;
  }

 private:
  std::vector<DrawCommand> commands_;
};

}  // namespace keelson::ui
