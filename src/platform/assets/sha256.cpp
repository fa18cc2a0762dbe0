/*
 * Computes SHA-256 digests and HMAC-SHA-256 codes with OpenSSL's EVP calls. The one-shot hash
 * functions and the file hash all run through a Sha256 object: construct it, feed it any number of
 * pieces, then finish it once. HMAC takes a separate path, copying a prepared context for each
 * call. The fetched algorithm and that context are shared by the whole process and only read after
 * they are made.
 */
#include "platform/assets/sha256.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <fstream>

#include "platform/assets/content_error.h"

namespace keelson::assets {

namespace {

// Fetched once: an implicit fetch at every start costs more than the digest of a small text.
const EVP_MD* Sha256Algorithm() {
  // A failed fetch stays null for the rest of the process; the Sha256 constructor checks for it.
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return algorithm;
}

// An HMAC-SHA-256 context without a key, copied for each MAC, for the same reason.
const EVP_MAC_CTX* HmacTemplate() {
  static EVP_MAC_CTX* const context = [] {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* made = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    EVP_MAC_free(mac);  // the context holds its own reference
    // OpenSSL's parameter takes a non-const char pointer, hence the array; length 0 makes it
    // measure the string itself.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    // A template without its digest is of no use, so it becomes null and HmacSha256 throws.
    if (made && EVP_MAC_CTX_set_params(made, params) != 1) {
      EVP_MAC_CTX_free(made);
      made = nullptr;
    }
    return made;
  }();
  return context;
}

}  // namespace

struct Sha256::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  // When this throws, context_ is already built, so its destructor still frees the OpenSSL
  // context.
  if (context_->ctx == nullptr || Sha256Algorithm() == nullptr ||
      EVP_DigestInit_ex(context_->ctx, Sha256Algorithm(), nullptr) != 1)
    throw ContentError("SHA-256 could not be initialised");
}

// Defined here because the header only declares Context, and unique_ptr needs the complete type to
// delete it.
Sha256::~Sha256() = default;

void Sha256::Update(std::span<const uint8_t> data) {
  // An empty span may hold a null pointer, so it never reaches OpenSSL; skipping it leaves the
  // digest unchanged.
  if (!data.empty()) EVP_DigestUpdate(context_->ctx, data.data(), data.size());
}

void Sha256::Update(std::string_view data) {
  if (!data.empty()) EVP_DigestUpdate(context_->ctx, data.data(), data.size());
}

std::string Sha256::FinishHex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->ctx, digest.data(), &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  // Each byte gives two digits, high half first: 0xAF becomes "af", and the 32 bytes become 64
  // characters.
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

std::string Sha256Hex(std::span<const uint8_t> data) {
  Sha256 sha;
  sha.Update(data);
  return sha.FinishHex();
}

std::string Sha256Hex(std::string_view data) {
  Sha256 sha;
  sha.Update(data);
  return sha.FinishHex();
}

std::string Sha256FileHex(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError("cannot read " + file.string());
  Sha256 sha;
  std::array<char, 1 << 16> buffer{};
  while (in) {
    in.read(buffer.data(), buffer.size());
    // The last read usually comes up short, so gcount, not the buffer size, says how much to hash.
    // For a file of exactly 65536 bytes a second read brings 0 bytes, which Update ignores.
    sha.Update(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
  }
  // Reaching the end sets the fail and eof bits as well; only the bad bit means a real read error.
  if (in.bad()) throw ContentError("cannot read " + file.string());
  return sha.FinishHex();
}

std::array<uint8_t, 32> HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  std::array<uint8_t, 32> mac{};
  // An empty span may carry no pointer; OpenSSL wants one either way.
  static const uint8_t kNothing = 0;
  // The key goes into a copy, so the shared template stays keyless and calls do not disturb each
  // other.
  EVP_MAC_CTX* context = HmacTemplate() ? EVP_MAC_CTX_dup(HmacTemplate()) : nullptr;
  size_t length = 0;
  // The chain stops at the first failing step. The null parameters keep the digest chosen in the
  // template.
  const bool made = context && EVP_MAC_init(context, key.empty() ? &kNothing : key.data(), key.size(), nullptr) == 1 &&
                    EVP_MAC_update(context, data.empty() ? &kNothing : data.data(), data.size()) == 1 &&
                    EVP_MAC_final(context, mac.data(), &length, mac.size()) == 1 && length == mac.size();
  EVP_MAC_CTX_free(context);
  if (!made) throw ContentError("HMAC-SHA-256 could not be computed");
  return mac;
}

bool IsSha256Hex(std::string_view text) {
  // Upper-case digits are refused too, so equal hashes are equal strings.
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace keelson::assets
