#pragma once
// Ed25519 keys and signatures through OpenSSL 3. Keys travel as PEM text (PKCS#8 for the private key,
// SubjectPublicKeyInfo for the public one), signatures as 128 lowercase hex digits.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace keelson::assets {

class SigningKey {
 public:
  static SigningKey Generate();
  // Throws ContentError naming the file when it is missing or holds no Ed25519 private key.
  static SigningKey FromPemFile(const std::filesystem::path& file);
  static SigningKey FromPem(std::string_view pem, std::string_view origin);

  std::string PrivatePem() const;
  std::string PublicPem() const;
  std::string SignHex(std::string_view message) const;

 private:
  struct Key;
  explicit SigningKey(std::shared_ptr<Key> key) : key_(std::move(key)) {}
  std::shared_ptr<Key> key_;
};

class VerifyKey {
 public:
  // Throws ContentError naming `origin` when the text holds no Ed25519 public key.
  static VerifyKey FromPem(std::string_view pem, std::string_view origin);
  bool Verify(std::string_view message, std::string_view signatureHex) const;

 private:
  struct Key;
  explicit VerifyKey(std::shared_ptr<Key> key) : key_(std::move(key)) {}
  std::shared_ptr<Key> key_;
};

}  // namespace keelson::assets
