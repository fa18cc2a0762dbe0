#pragma once
// The kinds of asset the content system knows, their names in manifests and catalogs, the kind a file
// extension implies, and which kinds a request of one kind accepts.
#include <optional>
#include <string_view>

namespace keelson::assets {

enum class AssetType { Text, Texture, Sprite, AudioClip, ObjectTemplate, Scene, Bytes };

std::string_view AssetTypeName(AssetType type);  // "text", "texture", ...
std::optional<AssetType> ParseAssetType(std::string_view name);

// ".png" -> texture, ".wav" -> audio, ".template" -> template, ".scene" -> scene, text extensions -> text,
// anything else -> bytes. `extension` includes the dot; case is ignored.
AssetType AssetTypeForExtension(std::string_view extension);

// Whether an asset stored as `stored` can be handed out to a request for `requested`: text from raw bytes,
// a sprite from a texture and the reverse, raw bytes from anything.
bool RequestAccepts(AssetType requested, AssetType stored);

}  // namespace keelson::assets
