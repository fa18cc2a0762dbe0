/*
 * Turns the bytes of image and WAV files into textures and audio clips. An image's size is read
 * from its header and reserved in the budget before its pixels are decoded, and the reservation
 * then travels with the texture. A WAV file is walked chunk by chunk to find its format and
 * samples, which are checked after the walk and converted to floats. Bad input ends in a
 * ContentError that names the origin.
 */
#include "platform/assets/decoders.h"

#include <stb_image.h>

#include <cstring>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

// The top byte is made unsigned before the shift: 128 or more moved up by 24 bits does not fit an
// int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::shared_ptr<Texture2D> DecodeTexture(const std::string& name, const std::vector<uint8_t>& bytes,
                                         const std::string& origin, ImageBudget& budget) {
  const int size = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  // The header says how large the pixels will be; a small file of one colour can say gigabytes.
  if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels))
    throw ContentError(origin + " is not a readable image: " + stbi_failure_reason());
  ImageBudget::Share share = budget.Reserve(origin, width, height);
  int decodedWidth = 0, decodedHeight = 0;
  // The final 4 asks for RGBA whatever the file holds; `channels` still receives the file's own
  // count.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &decodedWidth, &decodedHeight, &channels, 4);
  if (!pixels) throw ContentError(origin + " is not a readable image: " + stbi_failure_reason());
  std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(decodedWidth) * decodedHeight * 4);
  stbi_image_free(pixels);
  // The budget share was reserved for the header's size, so pixels of another size must not go
  // into the texture.
  if (decodedWidth != width || decodedHeight != height)
    throw ContentError(origin + " is not a readable image: its header and its pixels differ in size");
  return std::make_shared<Texture2D>(name, width, height, std::move(rgba), std::move(share));
}

std::shared_ptr<AudioClip> DecodeWav(const std::string& name, const std::vector<uint8_t>& bytes,
                                     const std::string& origin) {
  auto fail = [&](const std::string& what) {
    return ContentError(origin + " is not a usable WAV file: " + what);
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw fail("no RIFF/WAVE header");
  // Filled in during the walk and checked after it, so fmt and data may come in either order; if
  // one is repeated, the last counts.
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    uint32_t size = Le32(chunk + 4);
    size_t available = bytes.size() - at - 8;
    if (size > available) {
      if (std::memcmp(chunk, "data", 4) != 0) throw fail("a chunk runs past the end of the file");
      size = static_cast<uint32_t>(available);  // a truncated data chunk keeps what is there
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) throw fail("the fmt chunk is too short");
      format = Le16(chunk + 8);
      channels = Le16(chunk + 10);
      rate = Le32(chunk + 12);
      bits = Le16(chunk + 22);
      if (format == 0xFFFE && size >= 40) format = Le16(chunk + 32);  // WAVE_FORMAT_EXTENSIBLE's subformat
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = size;
    }
    // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  if (channels == 0) throw fail("no fmt chunk or no channels");
  if (!data) throw fail("no data chunk");
  if (rate == 0) throw fail("a sample rate of 0");
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool floats = format == 3 && bits == 32;
  if (!pcm && !floats)
    throw fail("format " + std::to_string(format) + " with " + std::to_string(bits) +
               "-bit samples is not supported");

  size_t bytesPerSample = bits / 8;
  // Drops a partial sample or frame at the end: 10 bytes of 16-bit stereo hold 5 samples, of which
  // 4 are kept.
  size_t count = dataSize / bytesPerSample / channels * channels;
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = data + i * bytesPerSample;
    if (floats) {
      uint32_t raw = Le32(s);
      std::memcpy(&samples[i], &raw, 4);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.99. The wider
      // PCM formats are signed.
      samples[i] = (static_cast<int>(s[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      samples[i] = static_cast<int16_t>(Le16(s)) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes go into the top of the word so that the shift back down copies the sign:
      // FF FF FF becomes FFFFFF00, then -1.
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(s[0]) << 8 | static_cast<uint32_t>(s[1]) << 16 |
                                       static_cast<uint32_t>(s[2]) << 24) >>
                  8;
      samples[i] = v / 8388608.0f;
    } else {
      samples[i] = static_cast<float>(static_cast<int32_t>(Le32(s)) / 2147483648.0);
    }
  }
  return std::make_shared<AudioClip>(name, channels, static_cast<int>(rate), std::move(samples));
}

}  // namespace keelson::assets
