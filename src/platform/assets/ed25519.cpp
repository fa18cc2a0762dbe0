/*
 * Makes, loads and writes Ed25519 keys and uses them to sign and check messages, all through
 * OpenSSL. A key read from PEM goes through an in-memory BIO and has its type checked before an
 * object is built around it, so signing and verifying can count on an Ed25519 key. Signatures
 * cross the interface as hex and are turned to and from 64 raw bytes here. Signing and key loading
 * throw on failure, while Verify answers false.
 */
#include "platform/assets/ed25519.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <vector>

#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"

namespace keelson::assets {
namespace {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// The BIO keeps ownership of the bytes `data` points at, so they are copied out before it is
// freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

// The BIO reads the text in place without copying it, so `text` has to outlive it.
BioPtr ReadBio(std::string_view text) {
  return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// Takes null as well, so unreadable PEM and a key of another type end in the same error.
bool IsEd25519(EVP_PKEY* key) { return key != nullptr && EVP_PKEY_get_id(key) == EVP_PKEY_ED25519; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

struct SigningKey::Key {
  PkeyPtr pkey;
};

struct VerifyKey::Key {
  PkeyPtr pkey;
};

SigningKey SigningKey::Generate() {
  PkeyPtr pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!pkey) throw ContentError("Ed25519 key generation failed");
  return SigningKey(std::make_shared<Key>(Key{std::move(pkey)}));
}

SigningKey SigningKey::FromPemFile(const std::filesystem::path& file) {
  return FromPem(ReadWholeFile(file), file.string());
}

SigningKey SigningKey::FromPem(std::string_view pem, std::string_view origin) {
  BioPtr bio = ReadBio(pem);
  PkeyPtr pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!IsEd25519(pkey.get())) throw ContentError("no Ed25519 private key in " + std::string(origin));
  return SigningKey(std::make_shared<Key>(Key{std::move(pkey)}));
}

std::string SigningKey::PrivatePem() const {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // The null cipher leaves the private key unencrypted, so whoever stores the text has to protect
  // it.
  PEM_write_bio_PrivateKey(bio.get(), key_->pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return BioText(bio.get());
}

std::string SigningKey::PublicPem() const {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PUBKEY(bio.get(), key_->pkey.get());
  return BioText(bio.get());
}

std::string SigningKey::SignHex(std::string_view message) const {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  unsigned char signature[64];
  size_t length = sizeof signature;
  // No digest is named because Ed25519 does its own hashing; for the same reason the message goes
  // in with one call rather than in pieces.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_->pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1)
    throw ContentError("Ed25519 signing failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < length; ++i) {
    hex.push_back(kHex[signature[i] >> 4]);
    hex.push_back(kHex[signature[i] & 0xF]);
  }
  return hex;
}

VerifyKey VerifyKey::FromPem(std::string_view pem, std::string_view origin) {
  BioPtr bio = ReadBio(pem);
  PkeyPtr pkey(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!IsEd25519(pkey.get())) throw ContentError("no Ed25519 public key in " + std::string(origin));
  return VerifyKey(std::make_shared<Key>(Key{std::move(pkey)}));
}

bool VerifyKey::Verify(std::string_view message, std::string_view signatureHex) const {
  if (signatureHex.size() != 128) return false;
  std::vector<unsigned char> signature(64);
  for (size_t i = 0; i < 64; ++i) {
    int high = HexDigit(signatureHex[2 * i]), low = HexDigit(signatureHex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // "a7" gives 10 << 4 | 7 = 167; HexDigit also takes capitals, so "A7" gives the same.
    signature[i] = static_cast<unsigned char>(high << 4 | low);
  }
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key_->pkey.get()) != 1) return false;
  // Compared with 1 because a failure can also come back as a negative value, which would count as
  // true.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace keelson::assets
