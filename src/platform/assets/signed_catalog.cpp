/*
 * Brings a catalog's JSON text and its signature together and keeps the text byte for byte, since
 * both the hash and the signature are computed over it. ReadFolder loads the two files and passes
 * them to FromParts, which trims the signature, checks its length and parses the catalog. Neither
 * of them checks the signature against a key; a caller does that with Verify.
 */
#include "platform/assets/signed_catalog.h"

#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/sha256.h"

namespace keelson::assets {

std::string TrimLine(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string SignedCatalog::Hash() const { return Sha256Hex(json); }

void SignedCatalog::Verify(const VerifyKey& key, std::string_view origin) const {
  if (!key.Verify(json, signatureHex))
    throw ContentError(std::string(origin) +
                       ": the catalog signature does not verify against the trusted public key");
}

SignedCatalog SignedCatalog::FromParts(std::string json, std::string_view signature, std::string_view origin,
                                       size_t maxEntries) {
  SignedCatalog signedCatalog;
  signedCatalog.signatureHex = TrimLine(signature);
  // An Ed25519 signature is 64 bytes, two hex digits each.
  if (signedCatalog.signatureHex.size() != 128)
    throw ContentError(std::string(origin) + ": the catalog signature is not 128 hex digits");
  // Parsed before the move below, which gives `json` away.
  signedCatalog.catalog = Catalog::Parse(json, origin, maxEntries);
  signedCatalog.json = std::move(json);
  return signedCatalog;
}

SignedCatalog SignedCatalog::ReadFolder(const std::filesystem::path& folder, size_t maxEntries) {
  auto catalogPath = folder / kCatalogFile;
  auto signaturePath = folder / kSignatureFile;
  // Tested up front so that the error says which of the two files is missing.
  if (!std::filesystem::exists(catalogPath)) throw ContentError("no " + catalogPath.string());
  if (!std::filesystem::exists(signaturePath))
    throw ContentError(catalogPath.string() + " has no signature file " + std::string(kSignatureFile) +
                       " beside it");
  return FromParts(ReadWholeFile(catalogPath), ReadWholeFile(signaturePath), catalogPath.string(),
                   maxEntries);
}

}  // namespace keelson::assets
