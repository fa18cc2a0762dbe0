#pragma once
// A catalog as it is stored and served: its exact JSON text (what the signature covers), the signature,
// and the parsed catalog.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/assets/catalog.h"
#include "platform/assets/ed25519.h"

namespace keelson::assets {

struct SignedCatalog {
  std::string json;
  std::string signatureHex;
  Catalog catalog;

  // The SHA-256 of the JSON text: what catalog.hash holds and what an update check compares.
  std::string Hash() const;
  // Throws ContentError naming `origin` unless the signature verifies against `key`.
  void Verify(const VerifyKey& key, std::string_view origin) const;

  // Parses (see Catalog::Parse for `maxEntries`); throws ContentError naming `origin` for a malformed
  // catalog or signature text.
  static SignedCatalog FromParts(std::string json, std::string_view signature, std::string_view origin,
                                 size_t maxEntries = ContentLimits{}.maxCatalogEntries);
  // Reads catalog.json and catalog.sig of a built content folder.
  static SignedCatalog ReadFolder(const std::filesystem::path& folder,
                                  size_t maxEntries = ContentLimits{}.maxCatalogEntries);
};

// Trims the whitespace around a one-line file (a signature or a hash).
std::string TrimLine(std::string_view text);

}  // namespace keelson::assets
