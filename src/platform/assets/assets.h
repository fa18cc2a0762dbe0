#pragma once
// The loaded forms of assets. Every one carries its engine asset name (the file stem) and is shared:
// the content system keeps it while a load holds it, callers keep their own reference as long as they
// like, but only the content system's reference counts decide when it is unloaded.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/assets/asset_type.h"
#include "platform/assets/image_budget.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"

namespace keelson::assets {

class Asset {
 public:
  Asset(std::string name, AssetType type) : name_(std::move(name)), type_(type) {}
  virtual ~Asset() = default;
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  const std::string& Name() const { return name_; }
  AssetType Type() const { return type_; }

 private:
  std::string name_;
  AssetType type_;
};

// Text with its bytes: the bytes are the file's, the text is those bytes read as UTF-8. The path is
// the file's, relative to the content root ('/'-separated); empty when not known.
class TextAsset final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::Text;
  TextAsset(std::string name, std::string data, std::string path = {})
      : Asset(std::move(name), kType), data_(std::move(data)), path_(std::move(path)) {}
  const std::string& Text() const { return data_; }
  const std::string& Path() const { return path_; }
  std::span<const uint8_t> Bytes() const {
    return {reinterpret_cast<const uint8_t*>(data_.data()), data_.size()};
  }

 private:
  std::string data_;
  std::string path_;
};

// The file's bytes, untouched.
class BytesAsset final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::Bytes;
  BytesAsset(std::string name, std::vector<uint8_t> bytes)
      : Asset(std::move(name), kType), bytes_(std::move(bytes)) {}
  std::span<const uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Decoded pixels, 8-bit RGBA, rows top to bottom.
class Texture2D final : public Asset, public engine::Texture {
 public:
  static constexpr AssetType kType = AssetType::Texture;
  Texture2D(std::string name, int width, int height, std::vector<uint8_t> rgba, ImageBudget::Share share = {})
      : Asset(std::move(name), kType),
        width_(width),
        height_(height),
        rgba_(std::move(rgba)),
        share_(std::move(share)) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  std::span<const uint8_t> Pixels() const override { return rgba_; }
  std::string TextureName() const override { return "texture '" + Name() + "'"; }

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
  ImageBudget::Share share_;
};

struct SpriteRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// A region of a texture; a sprite made from a whole texture covers it, with its pivot in the centre.
class Sprite final : public Asset, public engine::Sprite {
 public:
  static constexpr AssetType kType = AssetType::Sprite;
  static constexpr float kPixelsPerUnit = 100;
  Sprite(std::string name, std::shared_ptr<const Texture2D> texture, SpriteRect rect, engine::Vector2 pivot)
      : Asset(std::move(name), kType), texture_(std::move(texture)), rect_(rect), pivot_(pivot) {}
  const std::shared_ptr<const Texture2D>& Texture() const { return texture_; }
  SpriteRect Rect() const { return rect_; }
  engine::Vector2 Pivot() const override { return pivot_; }
  float PixelsPerUnit() const override { return kPixelsPerUnit; }
  const engine::Texture& SpriteTexture() const override { return *texture_; }
  engine::Rect TextureRect() const override { return {rect_.x, rect_.y, rect_.width, rect_.height}; }

 private:
  std::shared_ptr<const Texture2D> texture_;
  SpriteRect rect_;
  engine::Vector2 pivot_;
};

// Decoded samples as floats in [-1, 1], channels interleaved.
class AudioClip final : public Asset, public engine::AudioSamples {
 public:
  static constexpr AssetType kType = AssetType::AudioClip;
  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
      : Asset(std::move(name), kType),
        channels_(channels),
        frequency_(frequency),
        samples_(std::move(samples)) {}
  int Channels() const override { return channels_; }
  int Frequency() const override { return frequency_; }
  // Sample frames: one sample for every channel.
  int64_t SampleFrames() const {
    return channels_ == 0 ? 0 : static_cast<int64_t>(samples_.size()) / channels_;
  }
  // Seconds.
  float Length() const { return frequency_ == 0 ? 0 : static_cast<float>(SampleFrames()) / frequency_; }
  std::span<const float> Samples() const override { return samples_; }

 private:
  int channels_, frequency_;
  std::vector<float> samples_;
};

}  // namespace keelson::assets
