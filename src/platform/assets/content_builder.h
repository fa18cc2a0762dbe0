#pragma once
// Built content: a source folder packed into bundles plus a signed catalog, laid out as
//   OUT/catalog.json  OUT/catalog.sig  OUT/catalog.hash  OUT/bundles/<name>.zip
// which is also what a content server serves under its base URL.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/catalog.h"
#include "platform/assets/ed25519.h"

namespace keelson::assets {

struct BuildOptions {
  std::string catalogId = "main";
};

// Throws ContentError naming what is wrong. OUT must be empty, missing, or an earlier build's output
// (whose bundles it replaces), and must not lie inside SRC.
Catalog BuildContent(const std::filesystem::path& source, const std::filesystem::path& out,
                     const SigningKey& key, const BuildOptions& options = {});

// Every problem of a built content folder, one line each: signature, hash file, and every bundle's
// presence, size, SHA-256 and entries. Empty when all is well.
std::vector<std::string> VerifyBuiltContent(const std::filesystem::path& folder, const VerifyKey& key);

// The folder of built content given either the folder or its catalog.json.
std::filesystem::path BuiltContentFolder(const std::filesystem::path& folderOrCatalog);

}  // namespace keelson::assets
