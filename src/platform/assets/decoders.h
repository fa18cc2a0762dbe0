#pragma once
// Turning file bytes into assets. Runs on the content system's worker threads; touches no engine state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.h"

namespace keelson::assets {

// PNG (and the other formats stb_image reads) to RGBA, within `budget` (checked from the header, before
// anything is decoded). Throws ContentError naming `origin`.
std::shared_ptr<Texture2D> DecodeTexture(const std::string& name, const std::vector<uint8_t>& bytes,
                                         const std::string& origin, ImageBudget& budget);

// RIFF/WAVE with PCM samples of 8, 16, 24 or 32 bits or 32-bit floats. Throws ContentError naming
// `origin` and what is wrong.
std::shared_ptr<AudioClip> DecodeWav(const std::string& name, const std::vector<uint8_t>& bytes,
                                     const std::string& origin);

}  // namespace keelson::assets
