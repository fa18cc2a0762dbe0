/*
 * Builds a content folder into bundles and a signed catalog, and checks such a build afterwards.
 * BuildContent scans the source, groups its files by bundle, writes and measures the bundles, and
 * then signs the catalog text that describes them. VerifyBuiltContent goes the other way, from the
 * catalog text to the signature, the hash file and the contents of the bundles. Both rely on the
 * bytes of the catalog text, so it is made once and signed, hashed and stored unchanged.
 */
#include "platform/assets/content_builder.h"

#include <chrono>
#include <map>

#include "platform/assets/bundle.h"
#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/content_path.h"
#include "platform/assets/content_rules.h"
#include "platform/assets/sha256.h"
#include "platform/assets/signed_catalog.h"

namespace keelson::assets {
namespace fs = std::filesystem;

namespace {

void PrepareOutput(const fs::path& source, const fs::path& out) {
  if (LiesInside(source, out))
    throw ContentError("output folder " + out.string() + " lies inside the source folder");
  std::error_code error;
  // A folder that holds other files is refused because the build later deletes files under bundles
  // that its catalog does not list. A missing folder, an empty one or one with an earlier
  // catalog.json is accepted.
  if (fs::exists(out) && !fs::is_empty(out) && !fs::exists(out / kCatalogFile))
    throw ContentError("output folder " + out.string() + " is not empty and holds no built content");
  fs::create_directories(out / kBundleFolder, error);
  if (error) throw ContentError("cannot create " + (out / kBundleFolder).string() + ": " + error.message());
}

}  // namespace

fs::path BuiltContentFolder(const fs::path& folderOrCatalog) {
  if (folderOrCatalog.filename() == kCatalogFile) return folderOrCatalog.parent_path();
  return folderOrCatalog;
}

Catalog BuildContent(const fs::path& source, const fs::path& out, const SigningKey& key,
                     const BuildOptions& options) {
  if (!IsSafeName(options.catalogId))
    throw ContentError("catalog id '" + options.catalogId + "' must be letters, digits, '.', '_' and '-'");
  // The source is scanned before the output is prepared, so a scan that throws leaves the output
  // folder untouched.
  std::vector<AssetEntry> entries = ScanContentFolder(source);
  PrepareOutput(source, out);

  // An ordered map, so the catalog lists its bundles by name whatever order the scan gave.
  std::map<std::string, std::vector<BundleFile>> groups;
  for (const auto& entry : entries) groups[entry.bundle].push_back({entry.path, source / entry.path});

  Catalog catalog;
  catalog.id = options.catalogId;
  catalog.builtAt =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  fs::path bundleFolder = out / kBundleFolder;
  for (const auto& [name, files] : groups) {
    fs::path target = bundleFolder / name;
    fs::path partial = bundleFolder / ("." + name + ".building");
    WriteBundle(partial, files);
    try {
      // The reader lives in this block alone, so it is gone before the file is removed or
      // committed to its final name.
      BundleReader check(partial);  // a bundle the host would refuse is not shipped
    } catch (const ContentError& e) {
      fs::remove(partial);
      throw ContentError("bundle " + name + " is beyond what the host reads: " + e.what());
    }
    CommitFile(partial, target);
    // Size and hash are taken from the committed file, so the catalog describes the bytes that are
    // shipped.
    catalog.bundles.push_back({name, fs::file_size(target), Sha256FileHex(target)});
  }
  catalog.assets = std::move(entries);

  // Bundles of an earlier build that this one no longer has.
  for (const auto& file : fs::directory_iterator(bundleFolder))
    if (file.is_regular_file() && !catalog.FindBundle(file.path().filename().string()))
      fs::remove(file.path());

  std::string json = catalog.ToJson();
  // The catalog goes last: a reader never sees a catalog whose bundles are not yet written.
  StoreFile(out / kSignatureFile, key.SignHex(json) + "\n");
  StoreFile(out / kHashFile, Sha256Hex(json) + "\n");
  StoreFile(out / kCatalogFile, json);
  return catalog;
}

// Collects problems instead of stopping at the first; an empty result means that none were found.
// Only a catalog that cannot be read ends the check early, as nothing else can be compared without
// it.
std::vector<std::string> VerifyBuiltContent(const fs::path& folder, const VerifyKey& key) {
  std::vector<std::string> problems;
  SignedCatalog signedCatalog;
  try {
    signedCatalog = SignedCatalog::ReadFolder(folder);
  } catch (const ContentError& e) {
    return {e.what()};
  }
  if (!key.Verify(signedCatalog.json, signedCatalog.signatureHex))
    problems.push_back("the catalog signature does not verify against the public key");
  std::error_code error;
  if (!fs::exists(folder / kHashFile)) {
    problems.push_back(std::string(kHashFile) + " is missing");
  } else if (TrimLine(ReadWholeFile(folder / kHashFile)) != signedCatalog.Hash()) {
    problems.push_back(std::string(kHashFile) + " does not match the SHA-256 of " +
                       std::string(kCatalogFile));
  }
  const Catalog& catalog = signedCatalog.catalog;
  for (const auto& bundle : catalog.bundles) {
    fs::path file = folder / kBundleFolder / bundle.name;
    if (!fs::is_regular_file(file)) {
      problems.push_back("bundle " + bundle.name + " is missing");
      continue;
    }
    auto size = fs::file_size(file, error);
    // The size is compared before the hash, which has to read the whole file. A bundle that fails
    // either test is not opened, so one damaged file does not also report its missing entries.
    if (size != bundle.size) {
      problems.push_back("bundle " + bundle.name + " has " + std::to_string(size) +
                         " bytes, the catalog says " + std::to_string(bundle.size));
      continue;
    }
    if (Sha256FileHex(file) != bundle.sha256) {
      problems.push_back("bundle " + bundle.name + " does not match its SHA-256");
      continue;
    }
    try {
      BundleReader reader(file);
      for (const auto& asset : catalog.assets)
        if (asset.bundle == bundle.name && !reader.Contains(asset.path))
          problems.push_back("bundle " + bundle.name + " has no entry " + asset.path + " for " +
                             asset.address);
    } catch (const ContentError& e) {
      problems.push_back(e.what());
    }
  }
  return problems;
}

}  // namespace keelson::assets
