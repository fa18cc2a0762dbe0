#pragma once
// PNG files of RGBA pixels, rows top to bottom, read into the engine's images.
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/engine/image.h"

namespace keelson::render {

using Image = engine::Image;

// Throws std::runtime_error naming the path when it cannot be written.
void WritePng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgba);

// Throws std::runtime_error naming the path when it cannot be read as an image.
Image ReadPng(const std::filesystem::path& path);

}  // namespace keelson::render
