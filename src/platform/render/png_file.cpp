/*
 * Writes and reads images through stb, always as four bytes per pixel. Both functions open the
 * file themselves and hand stb the stream, so that failures become exceptions naming the path.
 */
#include "platform/render/png_file.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/regular_file.h"

namespace keelson::render {

// Rows are tightly packed, so rgba must hold width * height * 4 bytes: 16 for a 2 by 2 image.
void WritePng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgba) {
  // Opened here rather than by stb, so the reason a path cannot be written reaches the message.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot write '" + path.string() + "': " + std::strerror(errno));
  auto write = [](void* context, void* data, int size) {
    std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(context));
  };
  // The callback cannot report a short write, so the stream's error flag is checked. The flush
  // pushes out buffered bytes while a failure can still be reported.
  if (!stbi_write_png_to_func(write, file.get(), width, height, 4, rgba.data(), width * 4) ||
      std::ferror(file.get()) || std::fflush(file.get()) != 0)
    throw std::runtime_error("cannot write '" + path.string() + "': " + std::strerror(errno));
}

Image ReadPng(const std::filesystem::path& path) {
  std::string problem;
  const int fd = engine::OpenRegularFile(path, problem);
  if (fd < 0) throw std::runtime_error("cannot read the image '" + path.string() + "': " + problem);
  std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  // On success the stream owns fd and closes it; only here is it still ours to close.
  if (!file) {
    ::close(fd);
    throw std::runtime_error("cannot read the image '" + path.string() + "': " + std::strerror(errno));
  }
  Image image;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_file(file.get(), &image.width, &image.height, &channels, 4);
  if (!pixels)
    throw std::runtime_error("cannot read the image '" + path.string() + "': " + stbi_failure_reason());
  // Widened before multiplying: 30000 by 30000 pixels take 3.6 billion bytes, beyond a 32-bit int.
  image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
  stbi_image_free(pixels);
  return image;
}

}  // namespace keelson::render
