/*
 * Builds in-memory sprites and JSON text assets, so skeleton tests need no files on disk.
 */
#pragma once
// Images for skeletons in tests: one-colour sprites named as attachments name them.
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.h"

namespace keelson::testing {

inline std::shared_ptr<assets::Sprite> SolidImage(const std::string& name, uint32_t rgba) {
  std::vector<uint8_t> pixels;
  // Sixteen pixels of four bytes, highest byte first: 0x0000ffff is pushed as 00, 00, ff, ff.
  for (int i = 0; i < 16; ++i)
    for (int shift : {24, 16, 8, 0}) pixels.push_back(static_cast<uint8_t>(rgba >> shift));
  auto texture = std::make_shared<assets::Texture2D>(name, 4, 4, std::move(pixels));
  return std::make_shared<assets::Sprite>(name, texture, assets::SpriteRect{0, 0, 4, 4},
                                          engine::Vector2{0.5f, 0.5f});
}

// The path is what error messages open with; tests that compare them pass their own.
inline std::shared_ptr<assets::TextAsset> SkeletonText(const std::string& json,
                                                       const std::string& path = "hero.json") {
  return std::make_shared<assets::TextAsset>("hero", json, path);
}

}  // namespace keelson::testing
