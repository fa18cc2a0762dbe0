#pragma once
// SHA-256 through OpenSSL, as lowercase hex: whole buffers, files, or fed piece by piece while a
// download streams in; and HMAC-SHA-256, for what only the holder of a key may write.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace keelson::assets {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const uint8_t> data);
  void Update(std::string_view data);
  // Ends the digest; the object cannot be fed afterwards.
  std::string FinishHex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

std::string Sha256Hex(std::span<const uint8_t> data);
std::string Sha256Hex(std::string_view data);
// Throws ContentError when the file cannot be read.
std::string Sha256FileHex(const std::filesystem::path& file);

// The 32 bytes of HMAC-SHA-256 of `data` under `key`.
std::array<uint8_t, 32> HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data);

// 64 lowercase hex digits.
bool IsSha256Hex(std::string_view text);

}  // namespace keelson::assets
