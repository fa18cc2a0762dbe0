#pragma once
// The script's string cipher: AES-CBC with zero padding, ciphertext as Base64.
//
// Kept compatible with the content and servers that already use it: the key and IV are text, the IV
// defaults to the key's first 16 characters, and decryption keeps the zero padding (a text whose UTF-8
// form is not a whole number of blocks comes back followed by NUL characters).
//
// Lengths are counted in characters as scripts count them (UTF-16 units); the cipher then needs the
// UTF-8 form of the key to be 16, 24 or 32 bytes and that of the IV 16 bytes. A null argument is
// std::nullopt.
#include <optional>
#include <string>

class AesEnc {
 public:
  static std::string AesEncrypt(const std::optional<std::string>& value,
                                const std::optional<std::string>& key, const std::optional<std::string>& iv);
  static std::string AesDecrypt(const std::optional<std::string>& value,
                                const std::optional<std::string>& key, const std::optional<std::string>& iv);
};
