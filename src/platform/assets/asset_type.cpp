/*
 * Translates between asset types, their names and file extensions by searching small tables, and
 * decides which stored types can serve a request. A type without a row in kNames would be called
 * "bytes" and could not be parsed from a name of its own.
 */
#include "platform/assets/asset_type.h"

#include <array>
#include <string>
#include <utility>

namespace keelson::assets {
namespace {

constexpr std::array<std::pair<AssetType, std::string_view>, 7> kNames{{
    {AssetType::Text, "text"},
    {AssetType::Texture, "texture"},
    {AssetType::Sprite, "sprite"},
    {AssetType::AudioClip, "audio"},
    {AssetType::ObjectTemplate, "template"},
    {AssetType::Scene, "scene"},
    {AssetType::Bytes, "bytes"},
}};

constexpr std::array<std::string_view, 12> kTextExtensions{
    ".txt", ".json", ".js", ".csv", ".xml", ".yaml", ".yml", ".md", ".html", ".htm", ".bytes", ".fnt"};

}  // namespace

std::string_view AssetTypeName(AssetType type) {
  for (const auto& [t, name] : kNames)
    if (t == type) return name;
  return "bytes";
}

std::optional<AssetType> ParseAssetType(std::string_view name) {
  for (const auto& [t, n] : kNames)
    if (n == name) return t;
  return std::nullopt;
}

AssetType AssetTypeForExtension(std::string_view extension) {
  // Folds ASCII letters alone, whatever the locale, so ".PNG" matches ".png" and kTextExtensions
  // has to stay in lower case. An extension without its dot matches nothing and becomes Bytes.
  std::string lower(extension);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == ".png") return AssetType::Texture;
  if (lower == ".wav") return AssetType::AudioClip;
  if (lower == ".template") return AssetType::ObjectTemplate;
  if (lower == ".scene") return AssetType::Scene;
  for (std::string_view text : kTextExtensions)
    if (lower == text) return AssetType::Text;
  return AssetType::Bytes;
}

// Not symmetric: a Bytes request accepts a stored Scene, but a Scene request accepts nothing
// except a Scene.
bool RequestAccepts(AssetType requested, AssetType stored) {
  if (requested == stored || requested == AssetType::Bytes) return true;
  switch (requested) {
    case AssetType::Text:
      return stored == AssetType::Bytes;
    case AssetType::Sprite:
      return stored == AssetType::Texture;
    case AssetType::Texture:
      return stored == AssetType::Sprite;
    default:
      return false;
  }
}

}  // namespace keelson::assets
