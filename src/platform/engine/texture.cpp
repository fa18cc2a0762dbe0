/*
 * Provides the shared one-pixel texture, its four bytes all 255, for drawing without a texture; it
 * is built on the first call and reused by later ones.
 */
#include "platform/engine/texture.h"

namespace keelson::engine {
namespace {

class WhiteTexture final : public Texture {
 public:
  int Width() const override { return 1; }
  int Height() const override { return 1; }
  std::span<const uint8_t> Pixels() const override { return pixel_; }
  std::string TextureName() const override { return "the white texture"; }

 private:
  uint8_t pixel_[4] = {255, 255, 255, 255};
};

}  // namespace

const Texture& Texture::White() {
  static const WhiteTexture white;
  return white;
}

}  // namespace keelson::engine
