#pragma once
// Shared fixtures of the UI tests: a texture of nothing, and package descriptions as text.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/input.h"
#include "platform/engine/texture.h"

namespace keelson::ui::testing {

class BlankTexture final : public engine::Texture {
 public:
  explicit BlankTexture(int size = 4) : size_(size) {}
  int Width() const override { return size_; }
  int Height() const override { return size_; }
  std::span<const uint8_t> Pixels() const override { return {}; }

 private:
  int size_;
};

// A touch for the engine's input at a point of a screen `screenHeight` high, given from the top left
// as the root sees it.
inline void QueueTouchAt(engine::TouchPhase phase, int32_t id, engine::Vector2 fromTopLeft, float screenHeight) {
  engine::Input::Queue(engine::TouchEvent{id, phase, {fromTopLeft.x, screenHeight - fromTopLeft.y}});
}

inline std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace keelson::ui::testing
