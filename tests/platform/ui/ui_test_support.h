#pragma once
// Shared fixtures of the UI tests: a texture of nothing, and package descriptions as text.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/texture.h"

namespace keelson::ui::testing {

class BlankTexture final : public engine::Texture {
 public:
  int Width() const override { return 4; }
  int Height() const override { return 4; }
  std::span<const uint8_t> Pixels() const override { return {}; }
};

inline std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace keelson::ui::testing
