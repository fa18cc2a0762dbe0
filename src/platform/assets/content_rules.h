#pragma once
// Which files of a source folder are assets, and their addresses, labels, types and bundles.
//
// A folder may hold a manifest, content.json:
//   {"rules": [{"glob": "ui/**/*.png", "address": "{name}", "labels": ["UI"], "type": "sprite",
//               "bundle": "ui"}, {"glob": "notes/**", "exclude": true}]}
// The first rule whose glob matches a file decides for it; every field but "glob" is optional, and an
// address template may use {path} (relative path), {name} (file name) and {stem} (file name without its
// extension). A file that no rule matches, and every file of a folder without a manifest, follows the
// default rules:
//   *.js anywhere           text, name = stem, label "JS", address = relative path
//   config/**/*.json        text, name = stem, label "Config", address "Config_" + file name
//   anything else           the type its extension says, address = relative path
// The bundle of a file is its rule's "bundle", else its top-level folder, else "main". Hidden files and
// folders (a leading '.') and the manifest itself are never assets; symbolic links that lead outside the
// folder are refused.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset_type.h"
#include "platform/assets/catalog.h"

namespace keelson::assets {

inline constexpr std::string_view kManifestFile = "content.json";

struct AssetRule {
  std::string glob;
  std::optional<std::string> address;
  std::vector<std::string> labels;
  std::optional<AssetType> type;
  std::optional<std::string> bundle;
  bool exclude = false;
};

struct ContentManifest {
  std::vector<AssetRule> rules;
  // Throws ContentError naming `origin` and the faulty rule.
  static ContentManifest Parse(std::string_view json, std::string_view origin);
};

// The asset a file at `relativePath` becomes, or nullopt when it is excluded. `bundle` is filled with the
// bundle (a safe name) it would be packed into.
std::optional<AssetEntry> ApplyRules(const ContentManifest& manifest, std::string_view relativePath);

// Every asset of the folder, in path order. Throws ContentError for a bad manifest or an escaping link.
std::vector<AssetEntry> ScanContentFolder(const std::filesystem::path& root);

}  // namespace keelson::assets
