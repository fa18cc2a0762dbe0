#include "util/aes_enc.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "util/base64_in_place.h"
#include "util/text_encoding.h"

// Encryption is one pass over the text, a chunk at a time: the cipher writes the chunk's ciphertext
// into the result string itself, where it is turned into Base64 in place while it is still in the
// cache. The chunk is a multiple of both the block size and Base64's 3-byte group, so chunks join
// seamlessly, and no step sees more than an int's worth of bytes (the EVP interface counts in int).

namespace {

constexpr size_t BlockSize = 16;
constexpr size_t ChunkBytes = 3 * BlockSize * 256;  // 12 KiB: the chunk and its text stay in L1
constexpr size_t Base64ChunkChars = 64 * 1024;      // decoding: a multiple of Base64's 4-character group

struct CipherSecrets {
  std::string key;
  std::string iv;
  const char* cipherName;
};

const char* CipherName(size_t keyBytes) {
  switch (keyBytes) {
    case 16:
      return "AES-128-CBC";
    case 24:
      return "AES-192-CBC";
    case 32:
      return "AES-256-CBC";
  }
  throw std::invalid_argument("AES: the key must be 16, 24 or 32 bytes in UTF-8, not " +
                              std::to_string(keyBytes));
}

CipherSecrets CheckKeyAndIv(const std::optional<std::string>& key, const std::optional<std::string>& iv) {
  if (!key) throw std::invalid_argument("未将对象引用设置到对象的实例。");
  const size_t keyLength = Keelson::Text::Utf16Length(*key);
  if (keyLength < 16) throw std::invalid_argument("指定的密钥长度不能少于16位。");
  if (keyLength > 32) throw std::invalid_argument("指定的密钥长度不能多于32位。");
  if (keyLength != 16 && keyLength != 24 && keyLength != 32)
    throw std::invalid_argument("指定的密钥长度不明确。");

  const bool hasIv = iv && !iv->empty();
  if (hasIv && Keelson::Text::Utf16Length(*iv) < 16)
    throw std::invalid_argument("指定的向量长度不能少于16位。");
  CipherSecrets secrets{*key, hasIv ? *iv : std::string(Keelson::Text::Utf16Prefix(*key, 16)), nullptr};

  // The text checks passed; now the UTF-8 forms must fit the cipher.
  secrets.cipherName = CipherName(secrets.key.size());
  if (secrets.iv.size() != BlockSize)
    throw std::invalid_argument("AES: the IV must be 16 bytes in UTF-8, not " +
                                std::to_string(secrets.iv.size()));
  return secrets;
}

[[noreturn]] void ThrowOpenSslError(const char* what) {
  char reason[256] = "unknown reason";
  if (const unsigned long code = ERR_get_error()) ERR_error_string_n(code, reason, sizeof reason);
  ERR_clear_error();
  throw std::runtime_error(std::string("AES: ") + what + " failed: " + reason);
}

// One CBC pass without padding; released on every path.
class CbcCipher {
 public:
  CbcCipher(bool encrypt, const CipherSecrets& secrets)
      : cipher_(EVP_CIPHER_fetch(nullptr, secrets.cipherName, nullptr), &EVP_CIPHER_free),
        context_(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free) {
    if (!cipher_) ThrowOpenSslError("fetching the cipher");
    if (!context_) ThrowOpenSslError("creating the cipher context");
    const auto* key = reinterpret_cast<const unsigned char*>(secrets.key.data());
    const auto* iv = reinterpret_cast<const unsigned char*>(secrets.iv.data());
    if (EVP_CipherInit_ex2(context_.get(), cipher_.get(), key, iv, encrypt ? 1 : 0, nullptr) != 1)
      ThrowOpenSslError("initialising the cipher");
    EVP_CIPHER_CTX_set_padding(context_.get(), 0);
  }

  // Whole blocks, at most ChunkBytes; out may be in itself.
  void Update(const void* in, size_t length, void* out) {
    int written = 0;
    if (EVP_CipherUpdate(context_.get(), static_cast<unsigned char*>(out), &written,
                         static_cast<const unsigned char*>(in), static_cast<int>(length)) != 1 ||
        static_cast<size_t>(written) != length)
      ThrowOpenSslError("the cipher update");
  }

 private:
  std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher_;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context_;
};

bool IsBase64Digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Standard Base64 with "=" padding, nothing else: EVP_DecodeBlock alone would skip surrounding blanks
// and count the padding as data.
std::string DecodeBase64(std::string_view text) {
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  bool valid = text.size() % 4 == 0;
  for (size_t i = 0; valid && i < text.size() - padding; ++i) valid = IsBase64Digit(text[i]);
  if (!valid) throw std::invalid_argument("AesDecrypt: the value is not valid Base64");

  std::string bytes(text.size() / 4 * 3, '\0');
  for (size_t done = 0; done < text.size(); done += Base64ChunkChars) {
    const size_t chars = std::min(Base64ChunkChars, text.size() - done);
    if (EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data() + done / 4 * 3),
                        reinterpret_cast<const unsigned char*>(text.data() + done),
                        static_cast<int>(chars)) < 0)
      throw std::invalid_argument("AesDecrypt: the value is not valid Base64");
  }
  bytes.resize(bytes.size() - padding);
  return bytes;
}

}  // namespace

std::string AesEnc::AesEncrypt(const std::optional<std::string>& value, const std::optional<std::string>& key,
                               const std::optional<std::string>& iv) {
  if (!value || value->empty()) return {};
  const CipherSecrets secrets = CheckKeyAndIv(key, iv);
  const std::string& text = *value;

  // Zero padding: the final partial block is filled with zeros; a whole last block gets nothing added.
  const size_t cipherBytes = (text.size() + BlockSize - 1) / BlockSize * BlockSize;
  std::string base64;
  base64.reserve(Keelson::Base64Length(cipherBytes));
  CbcCipher cipher(true, secrets);
  for (size_t done = 0; done < cipherBytes; done += ChunkBytes) {
    const size_t length = std::min(ChunkBytes, cipherBytes - done);
    const size_t whole = std::min(length, (text.size() - done) / BlockSize * BlockSize);
    // Grown by one chunk's text at a time, so that what the resize fills is still in the cache when
    // the cipher and the Base64 overwrite it.
    const size_t at = base64.size();
    base64.resize(at + Keelson::Base64Length(length));
    char* out = base64.data() + at;
    cipher.Update(text.data() + done, whole, out);
    if (whole < length) {
      std::array<char, BlockSize> last{};
      std::memcpy(last.data(), text.data() + done + whole, text.size() - done - whole);
      cipher.Update(last.data(), BlockSize, out + whole);
    }
    Keelson::ExpandToBase64InPlace(out, length);
  }
  return base64;
}

std::string AesEnc::AesDecrypt(const std::optional<std::string>& value, const std::optional<std::string>& key,
                               const std::optional<std::string>& iv) {
  if (!value || value->empty()) return {};
  const CipherSecrets secrets = CheckKeyAndIv(key, iv);

  std::string bytes = DecodeBase64(*value);
  if (bytes.size() % BlockSize != 0)
    throw std::invalid_argument("AesDecrypt: the ciphertext is " + std::to_string(bytes.size()) +
                                " bytes, not a whole number of 16-byte blocks");
  CbcCipher cipher(false, secrets);
  for (size_t done = 0; done < bytes.size(); done += ChunkBytes) {
    const size_t length = std::min(ChunkBytes, bytes.size() - done);
    cipher.Update(bytes.data() + done, length, bytes.data() + done);
  }
  // The zero padding stays; only malformed UTF-8 (a wrong key) is replaced.
  return Keelson::Text::IsValidUtf8(bytes) ? bytes : Keelson::Text::ToValidUtf8(bytes);
}
