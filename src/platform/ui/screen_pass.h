#pragma once
// The UI on the screen: in the render phase, after the cameras have drawn, the stage's draw list is
// drawn over their picture through the renderer's command buffers, so headless runs, screenshots and
// the window show the same UI. Root units become screen pixels by the content scale. Neighbouring
// what is drawn with one texture under one clip is one draw, as long as nothing of another texture or
// clip that the list draws between them overlaps it (then the list's order is kept); a clip (a scroll
// pane, a clipping component) is a scissor rectangle. Texts are laid out by the renderer's text layer at the
// pixel size they show at, with their colour spans, and drawn from the font's glyph atlas; a layout is kept
// while its text is drawn every frame and dropped the first frame it is not. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/render_pipeline.h"
#include "platform/render/font.h"
#include "platform/render/text_layout.h"
#include "platform/ui/draw_list.h"

namespace keelson::engine {
class Engine;
}
namespace keelson::render {
class Graphics;
}

namespace keelson::ui {

class UiStage;

class ScreenPass {
 public:
  // The built-in font until one is set.
  explicit ScreenPass(std::shared_ptr<render::Font> font = nullptr);

  // Adds the system that draws `stage` every frame; add it after the graphics and the stage, so that
  // it runs after the cameras and after the draw list is built. The pass lives as long as the engine.
  static ScreenPass& AddTo(engine::Engine& engine, UiStage& stage, render::Graphics& graphics);

  // The commands that draw `list` on a screen of `width` x `height` pixels, `scale` pixels a root unit.
  void Record(const DrawList& list, float scale, int width, int height, engine::CommandBuffer& out);
  // Draws of the last Record.
  size_t Draws() const { return draws_; }
  size_t CachedLayouts() const { return layouts_.size(); }

  struct Box {
    float left, top, right, bottom;  // screen pixels
  };

 private:
  // How many batches back a piece may join one of its texture and clip.
  static constexpr size_t kBatchLookBack = 32;
  using GlyphAtlasPtr = std::shared_ptr<render::GlyphAtlas>;
  // One command's quads in vertices_.
  struct Piece {
    const std::shared_ptr<const engine::Texture>* texture;
    const ClipRect* clip;
    Box box;
    size_t first, count;
  };
  struct Batch {
    const std::shared_ptr<const engine::Texture>* texture;
    const ClipRect* clip;
    Box bounds;
    std::vector<size_t> pieces;
  };
  void AddVertex(engine::Vector2 at, engine::Vector2 uv, engine::Color colour, Box& box);
  void Place(size_t piece);

  struct CachedLayout {
    render::TextLayout layout;
    float unitsPerPixel = 1;  // root units of one layout pixel
    uint64_t frame = 0;
  };
  const CachedLayout* LayoutOf(const DrawCommand& text, float scale);

  std::shared_ptr<render::Font> font_;
  bool fontFailed_ = false;
  std::unordered_map<std::string, CachedLayout> layouts_;
  uint64_t frame_ = 0;
  size_t draws_ = 0;
  std::string key_;  // reused, so a frame of cached texts allocates nothing for its keys
  std::shared_ptr<const engine::Texture> atlasTexture_;
  std::vector<engine::QuadVertex> vertices_;
  std::vector<Piece> pieces_;
  std::vector<Batch> batches_;
};

}  // namespace keelson::ui
