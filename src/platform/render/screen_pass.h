#pragma once
// A screen layer's draw list drawn over the cameras' picture through the renderer's command buffers,
// so headless runs, screenshots and the window show the same. The list's units become screen pixels
// by the layer's scale. Neighbouring what is drawn with one texture under one clip is one draw, as
// long as nothing of another texture or clip that the list draws between them overlaps it (then the
// list's order is kept); a clip (a scroll pane, a clipping component) is a scissor rectangle. Texts
// are laid out by the text layer at the pixel size they show at, with their colour spans, and drawn
// from the font's glyph atlas; a layout is kept while its text is drawn every frame and dropped the
// first frame it is not. Glyphs of a long text wholly off the screen are left out. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/draw_list.h"
#include "platform/engine/render_pipeline.h"
#include "platform/engine/screen_layer.h"
#include "platform/render/font.h"
#include "platform/render/text_layout.h"

namespace keelson::render {

class ScreenPass final : public engine::TextMeasure {
 public:
  // The built-in font until one is set. `layer` names the layer in the pass's messages.
  explicit ScreenPass(std::string layer, std::shared_ptr<Font> font = nullptr);

  // The commands that draw `list` on a screen of `width` x `height` pixels, `scale` pixels a unit.
  void Record(const engine::DrawList& list, float scale, int width, int height, engine::CommandBuffer& out);
  // The layout is kept for this frame's Record.
  engine::TextExtent Measure(const engine::DrawCommand& text, float scale) override;
  // Draws of the last Record.
  size_t Draws() const { return draws_; }
  size_t CachedLayouts() const { return layouts_.size(); }

  struct Box {
    float left, top, right, bottom;  // pixels, y down
  };

 private:
  // How many batches back a piece may join one of its texture and clip.
  static constexpr size_t kBatchLookBack = 32;
  // Texts of fewer glyphs are not checked against the screen's edges.
  static constexpr size_t kCheckedGlyphs = 32;
  using GlyphAtlasPtr = std::shared_ptr<GlyphAtlas>;
  // One command's quads, written straight into the batch they are likely to join (the latest of
  // their texture and clip), so the common frame copies no vertex twice.
  struct Piece {
    Box box;
    size_t batch, first;  // in that batch's vertices
  };
  struct Batch {
    const std::shared_ptr<const engine::Texture>* texture;
    const engine::ClipRect* clip;
    Box bounds;
    std::vector<size_t> pieces;
    std::vector<engine::QuadVertex> vertices;
  };
  // The batch a piece of this texture and clip is written into: the latest of them that is not too
  // far back, or a new one.
  size_t BatchFor(const std::shared_ptr<const engine::Texture>& texture, const engine::ClipRect& clip);
  void Place(Piece piece);

  // The rows of pixels a run of kGlyphRun glyphs in layout order covers, layout pixels: a long text
  // crossing the screen's edge passes over its lines off the screen a run at a time.
  static constexpr size_t kGlyphRun = 32;
  struct GlyphRun {
    float top, bottom;
  };
  struct CachedLayout {
    TextLayout layout;
    float unitsPerPixel = 1;  // root units of one layout pixel
    Box inked;                // around the glyphs' pixels, layout pixels
    std::vector<GlyphRun> runs;
    uint64_t frame = 0;
  };
  const CachedLayout* LayoutOf(const engine::DrawCommand& text, float scale);

  std::string layer_;
  std::shared_ptr<Font> font_;
  bool fontFailed_ = false;
  std::unordered_map<std::string, CachedLayout> layouts_;
  uint64_t frame_ = 0;
  size_t draws_ = 0;
  std::string key_;  // reused, so a frame of cached texts allocates nothing for its keys
  std::shared_ptr<const engine::Texture> atlasTexture_;
  // The global textures this Record draws, by name; let go of when it ends (the targets behind them
  // go back to their pool).
  std::unordered_map<std::string, std::shared_ptr<const engine::Texture>> globals_;
  std::vector<const CachedLayout*> texts_;  // this frame's, by command
  std::vector<Piece> pieces_;
  std::vector<Batch> batches_;
  std::vector<size_t> lastSizes_;  // vertices of each batch of the last Record
};

}  // namespace keelson::render
