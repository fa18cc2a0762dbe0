#include "platform/assets/asset_reader.h"

#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/content_path.h"
#include "platform/assets/decoders.h"

namespace keelson::assets {
namespace {

std::vector<uint8_t> ReadBytes(const ResolvedAsset& resolved, BundleShelf& shelf) {
  if (!resolved.source.looseRoot.empty()) {
    // Resolved again at read time: the folder may have changed since it was scanned.
    auto file = ResolveInside(resolved.source.looseRoot, resolved.entry.path, "asset path");
    std::string text = ReadWholeFile(file);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  return shelf.Open(resolved.source.bundleFile, resolved.source.bundle)->Read(resolved.entry.path);
}

}  // namespace

ReadResult ReadAsset(const ResolvedAsset& resolved, BundleShelf& shelf) {
  const AssetEntry& entry = resolved.entry;
  std::string origin = "asset '" + entry.address + "' (" + entry.path + ")";
  std::vector<uint8_t> bytes = ReadBytes(resolved, shelf);
  switch (resolved.requestedType) {
    case AssetType::Text:
      return {std::make_shared<TextAsset>(entry.name, std::string(bytes.begin(), bytes.end()), entry.path),
              nullptr};
    case AssetType::Bytes:
      return {std::make_shared<BytesAsset>(entry.name, std::move(bytes)), nullptr};
    case AssetType::Texture:
      return {DecodeTexture(entry.name, bytes, origin), nullptr};
    case AssetType::Sprite: {
      std::shared_ptr<const Texture2D> texture = DecodeTexture(entry.name, bytes, origin);
      SpriteRect rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
      return {std::make_shared<Sprite>(entry.name, texture, rect, engine::Vector2{0.5f, 0.5f}), nullptr};
    }
    case AssetType::AudioClip:
      return {DecodeWav(entry.name, bytes, origin), nullptr};
    case AssetType::ObjectTemplate:
    case AssetType::Scene: {
      std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      auto description = std::make_shared<const SceneDescription>(
          SceneDescription::Parse(text, origin, resolved.requestedType == AssetType::ObjectTemplate));
      return {nullptr, std::move(description)};
    }
  }
  throw ContentError(origin + " has an unknown type");
}

}  // namespace keelson::assets
