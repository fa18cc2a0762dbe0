#pragma once
// PNG files of RGBA pixels, rows top to bottom.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace keelson::render {

// Throws std::runtime_error naming the path when it cannot be written.
void WritePng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgba);

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
// Throws std::runtime_error naming the path when it cannot be read as an image.
Image ReadPng(const std::filesystem::path& path);

}  // namespace keelson::render
