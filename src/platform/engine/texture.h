#pragma once
// Textures and sprites as the renderer sees them. The content system's assets, render targets and the
// text layer's glyph atlas implement these, so nothing that draws depends on where pixels came from.
// A renderer keeps its GPU copy of a texture on the texture itself (GpuCopy): made on first draw and
// freed with the texture, on whatever thread drops the last reference (the copy's own destructor must
// therefore only hand the GPU object back to its renderer).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/engine/math.h"

namespace keelson::engine {

enum class FilterMode : uint8_t { Point, Bilinear };

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(Rect, Rect) = default;
};

class Texture {
 public:
  struct GpuCopy {
    virtual ~GpuCopy() = default;
  };

  Texture() = default;
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // 8-bit RGBA, rows top to bottom; empty for a texture the GPU draws into.
  virtual std::span<const uint8_t> Pixels() const = 0;
  // Bumped when the pixels change, so a renderer uploads them again.
  virtual uint64_t PixelVersion() const { return 0; }
  // How errors name it.
  virtual std::string TextureName() const { return "a texture"; }

  FilterMode Filter() const { return filter_; }
  void SetFilter(FilterMode filter) { filter_ = filter; }

  // One opaque white pixel, for what draws without a texture of its own.
  static const Texture& White();

  GpuCopy* GetGpuCopy() const { return gpuCopy_.get(); }
  void SetGpuCopy(std::unique_ptr<GpuCopy> copy) const { gpuCopy_ = std::move(copy); }

 private:
  FilterMode filter_ = FilterMode::Bilinear;
  mutable std::unique_ptr<GpuCopy> gpuCopy_;
};

// A region of a texture in pixels (y from the top row), its pivot as a fraction of the region (0.5,
// 0.5 is the centre, y up) and how many pixels make one world unit.
class Sprite {
 public:
  virtual ~Sprite() = default;
  virtual const Texture& SpriteTexture() const = 0;
  virtual Rect TextureRect() const = 0;
  virtual Vector2 Pivot() const = 0;
  virtual float PixelsPerUnit() const = 0;
};

}  // namespace keelson::engine
