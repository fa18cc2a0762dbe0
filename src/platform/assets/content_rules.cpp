/*
 * Turns a content folder into a sorted list of asset entries, one for each file that is kept.
 * ScanContentFolder reads the optional manifest, collects the files and passes each to ApplyRules,
 * which starts from DefaultEntry's choice by folder and extension and lets the first matching rule
 * change it or drop the file. ContentManifest::Parse refuses malformed rules with their index, so
 * ApplyRules can use their fields without checking them again.
 */
#include "platform/assets/content_rules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/content_path.h"
#include "platform/assets/glob.h"
#include "platform/assets/json_reader.h"

namespace keelson::assets {
namespace {

using nlohmann::json;

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Characters outside safe names become '_': bundles are only a grouping, so two folders that map to
// the same name simply share a bundle.
std::string BundleName(std::string_view group) {
  std::string name(group);
  for (char& c : name)
    if (!IsSafeName(std::string_view(&c, 1))) c = '_';
  // Only an empty group can still fail here; it joins the "main" bundle.
  if (!IsSafeName(name)) name = "main";
  return name + ".zip";
}

// "ui/icons/ok.png" gives "ui"; a file directly in the content folder gives "main".
std::string TopFolder(std::string_view relativePath) {
  size_t slash = relativePath.find('/');
  return slash == std::string_view::npos ? std::string("main") : std::string(relativePath.substr(0, slash));
}

// The entry a file gets when no rule matches: addressed by its path and bundled by its top folder.
// For example, "config/game.json" becomes a Text asset labelled "Config" with the address
// "Config_game.json", in "config.zip".
AssetEntry DefaultEntry(std::string_view relativePath) {
  std::filesystem::path path{std::string(relativePath)};
  std::string extension = path.extension().string();
  AssetEntry entry;
  entry.path = std::string(relativePath);
  entry.name = path.stem().string();
  entry.address = entry.path;
  entry.type = AssetTypeForExtension(extension);
  if (extension == ".js") {
    entry.type = AssetType::Text;
    entry.labels = {"JS"};
  } else if (extension == ".json" && relativePath.starts_with("config/")) {
    entry.type = AssetType::Text;
    entry.labels = {"Config"};
    entry.address = "Config_" + path.filename().string();
  }
  entry.bundle = BundleName(TopFolder(relativePath));
  return entry;
}

// Takes the path relative to the content folder, so a content folder that itself lies below a
// hidden folder is still scanned.
bool IsHidden(const std::filesystem::path& relative) {
  for (const auto& part : relative)
    if (part.string().starts_with('.')) return true;
  return false;
}

}  // namespace

ContentManifest ContentManifest::Parse(std::string_view text, std::string_view origin) {
  // Throws on every call, so the code after a failed check is not reached and may rely on what was
  // checked.
  auto fail = [&](const std::string& what) -> void { throw ContentError(std::string(origin) + ": " + what); };
  json root = ParseJson(text, origin, {16, 1'000'000});
  if (!root.is_object() || !root.contains("rules") || !root["rules"].is_array())
    fail("needs an object with an array \"rules\"");
  ContentManifest manifest;
  const json& rules = root["rules"];
  for (size_t i = 0; i < rules.size(); ++i) {
    const json& r = rules[i];
    std::string where = "rule " + std::to_string(i);
    if (!r.is_object()) fail(where + " is not an object");
    // Unknown fields are refused because a misspelt "exclude" would otherwise be ignored and the
    // file would be packed.
    for (const auto& [key, value] : r.items())
      if (key != "glob" && key != "address" && key != "labels" && key != "type" && key != "bundle" &&
          key != "exclude")
        fail(where + " has the unknown field \"" + key + "\"");
    AssetRule rule;
    if (!r.contains("glob") || !r["glob"].is_string()) fail(where + " needs a string \"glob\"");
    rule.glob = r["glob"].get<std::string>();
    // Globs are matched against relative paths, so the pattern must have that form too.
    if (auto problem = RelativePathProblem(ReplaceAll(rule.glob, "**", "x")))
      fail(where + ": the glob '" + rule.glob + "' " + *problem);
    if (r.contains("address")) {
      if (!r["address"].is_string() || r["address"].get<std::string>().empty())
        fail(where + ": \"address\" must be a non-empty string");
      rule.address = r["address"].get<std::string>();
    }
    if (r.contains("labels")) {
      if (!r["labels"].is_array()) fail(where + ": \"labels\" must be an array of strings");
      for (const json& label : r["labels"]) {
        if (!label.is_string()) fail(where + ": \"labels\" must be an array of strings");
        rule.labels.push_back(label.get<std::string>());
      }
    }
    if (r.contains("type")) {
      // A value that is not a string and an unknown type name both end as nullopt and share one
      // message.
      auto type = r["type"].is_string() ? ParseAssetType(r["type"].get<std::string>()) : std::nullopt;
      if (!type)
        fail(where + ": \"type\" must be one of text, texture, sprite, audio, template, scene, bytes");
      rule.type = type;
    }
    if (r.contains("bundle")) {
      if (!r["bundle"].is_string() || !IsSafeName(r["bundle"].get<std::string>()))
        fail(where + ": \"bundle\" must be a name of letters, digits, '.', '_' and '-'");
      rule.bundle = r["bundle"].get<std::string>();
    }
    if (r.contains("exclude")) {
      if (!r["exclude"].is_boolean()) fail(where + ": \"exclude\" must be true or false");
      rule.exclude = r["exclude"].get<bool>();
    }
    manifest.rules.push_back(std::move(rule));
  }
  return manifest;
}

// Only the first matching rule counts and later ones are not merged in, so a narrow rule, such as
// an exclusion, must stand before a broader one. Returns nullopt for an excluded file.
std::optional<AssetEntry> ApplyRules(const ContentManifest& manifest, std::string_view relativePath) {
  AssetEntry entry = DefaultEntry(relativePath);
  auto rule = std::find_if(manifest.rules.begin(), manifest.rules.end(),
                           [&](const AssetRule& r) { return GlobMatch(r.glob, relativePath); });
  if (rule == manifest.rules.end()) return entry;
  if (rule->exclude) return std::nullopt;
  std::filesystem::path path{std::string(relativePath)};
  // Labels are replaced even when the rule has none: a ".js" file matched by a rule without
  // "labels" loses "JS". Type and bundle keep their defaults unless the rule sets them.
  entry.labels = rule->labels;
  if (rule->type) entry.type = *rule->type;
  if (rule->bundle) entry.bundle = BundleName(*rule->bundle);
  // Drops the "Config_" default as well, so a matched config file is addressed by its path unless
  // the rule gives an address.
  entry.address = entry.path;
  if (rule->address) {
    // For "ui/ok.png", {path} is the whole path, {name} is "ok.png" and {stem} is "ok", so
    // "icon/{stem}" gives "icon/ok".
    std::string address = ReplaceAll(*rule->address, "{path}", entry.path);
    address = ReplaceAll(address, "{name}", path.filename().string());
    entry.address = ReplaceAll(address, "{stem}", path.stem().string());
  }
  return entry;
}

std::vector<AssetEntry> ScanContentFolder(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(root, error))
    throw ContentError("content folder " + root.string() + " does not exist");
  ContentManifest manifest;
  fs::path manifestPath = root / kManifestFile;
  // Without a manifest there are no rules, and every file found gets its default entry.
  if (fs::exists(manifestPath))
    manifest = ContentManifest::Parse(ReadWholeFile(manifestPath), manifestPath.string());

  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    fs::path relative = it->path().lexically_relative(root);
    if (IsHidden(relative)) {
      // Saves walking the folder; its files would be skipped anyway, since IsHidden looks at every
      // component of their paths.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::string generic = relative.generic_string();
    if (generic == kManifestFile) continue;
    if (auto problem = RelativePathProblem(generic))
      throw ContentError("content file '" + generic + "' " + *problem);
    // is_regular_file follows symbolic links, so a link to a file elsewhere gets this far and is
    // refused here.
    if (!LiesInside(root, it->path()))
      throw ContentError("content file '" + generic + "' reaches outside " + root.string());
    files.push_back(std::move(generic));
  }
  // Directory iteration has no fixed order; sorting makes the same files give the same list each
  // time.
  std::sort(files.begin(), files.end());

  std::vector<AssetEntry> entries;
  for (const auto& file : files)
    if (auto entry = ApplyRules(manifest, file)) entries.push_back(std::move(*entry));
  return entries;
}

}  // namespace keelson::assets
