/*
 * Turns one resolved asset into its requested form: first fetches the content, then decodes it by
 * requested type rather than stored type. A non-empty loose root selects a file on disk; otherwise
 * the entry comes from a bundle opened through the shelf. Text, templates and scenes return early
 * because they work on a string, and the remaining types share one byte buffer.
 */
#include "platform/assets/asset_reader.h"

#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/content_path.h"
#include "platform/assets/decoders.h"

namespace keelson::assets {
namespace {

// Text is read straight into the string it is kept in, not copied there from bytes.
std::string ReadText(const ResolvedAsset& resolved, BundleShelf& shelf) {
  if (!resolved.source.looseRoot.empty())
    // Resolved again at read time: the folder may have changed since it was scanned.
    return ReadWholeFile(ResolveInside(resolved.source.looseRoot, resolved.entry.path, "asset path"));
  return shelf.Open(resolved.source.bundleFile, resolved.source.bundle)->ReadText(resolved.entry.path);
}

std::vector<uint8_t> ReadBytes(const ResolvedAsset& resolved, BundleShelf& shelf) {
  // Loose files go through ReadText so that the path check lives in one place; the characters are
  // then copied out unchanged.
  if (!resolved.source.looseRoot.empty()) {
    std::string text = ReadText(resolved, shelf);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  return shelf.Open(resolved.source.bundleFile, resolved.source.bundle)->Read(resolved.entry.path);
}

}  // namespace

ReadResult ReadAsset(const ResolvedAsset& resolved, BundleShelf& shelf, ImageBudget& images) {
  const AssetEntry& entry = resolved.entry;
  if (resolved.requestedType == AssetType::Text)
    return {std::make_shared<TextAsset>(entry.name, ReadText(resolved, shelf), entry.path), nullptr};
  std::string origin = "asset '" + entry.address + "' (" + entry.path + ")";
  // Only the last argument to Parse differs: true for a template, false for a scene. The result's
  // asset stays null here.
  if (resolved.requestedType == AssetType::ObjectTemplate || resolved.requestedType == AssetType::Scene) {
    auto description = std::make_shared<const SceneDescription>(SceneDescription::Parse(
        ReadText(resolved, shelf), origin, resolved.requestedType == AssetType::ObjectTemplate));
    return {nullptr, std::move(description)};
  }
  std::vector<uint8_t> bytes = ReadBytes(resolved, shelf);
  switch (resolved.requestedType) {
    case AssetType::Bytes:
      return {std::make_shared<BytesAsset>(entry.name, std::move(bytes)), nullptr};
    case AssetType::Texture:
      return {DecodeTexture(entry.name, bytes, origin, images), nullptr};
    case AssetType::Sprite: {
      std::shared_ptr<const Texture2D> texture = DecodeTexture(entry.name, bytes, origin, images);
      // The rect covers the whole image: 64 by 32 pixels gives {0, 0, 64, 32}, with the pivot at
      // its middle.
      SpriteRect rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
      return {std::make_shared<Sprite>(entry.name, texture, rect, engine::Vector2{0.5f, 0.5f}), nullptr};
    }
    case AssetType::AudioClip:
      return {DecodeWav(entry.name, bytes, origin), nullptr};
    // Text, ObjectTemplate and Scene returned above, so only a value outside the enum gets here
    // and reaches the throw.
    default:
      break;
  }
  throw ContentError(origin + " has an unknown type");
}

}  // namespace keelson::assets
