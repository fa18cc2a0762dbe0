/*
 * Converts and inspects path text, names the platform and sets scene layers. The path functions
 * work on the string alone and do not look at the disk; FullPathToAssetPath normalizes both sides
 * through FormatToEnginePath, and IsMobile rests on GetPlatform.
 */
#include <algorithm>
#include <array>

#include "platform/engine/application.h"
#include "platform/engine/scene_object.h"
#include "util/game_utility.h"

using keelson::engine::Application;

std::string GameUtility::FormatToEnginePath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string GameUtility::FormatToSysFilePath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::optional<std::string> GameUtility::FullPathToAssetPath(const std::string& full_path) {
  // Both sides get forward slashes so that they compare as text; the comparison is case-sensitive.
  const std::string path = FormatToEnginePath(full_path);
  std::string dataPath = FormatToEnginePath(Application::DataPath().string());
  while (dataPath.size() > 1 && dataPath.back() == '/') dataPath.pop_back();
  if (dataPath.empty()) return std::nullopt;

  // Only a whole leading folder counts: "/game/AssetsOld" is not inside "/game/Assets", and a later
  // repeat of the folder's text inside the path stays as it is.
  if (path == dataPath) return std::string(AssetsFolderName);
  // With data path "/game/Assets" (12 characters), "/game/Assets/a/b.png" has '/' at index 12, and
  // the rest from there gives "Assets/a/b.png".
  if (path.size() > dataPath.size() && path.starts_with(dataPath) && path[dataPath.size()] == '/')
    return AssetsFolderName + path.substr(dataPath.size());
  return std::nullopt;
}

std::string GameUtility::GetFileExtension(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder, so "a.b/c" has no extension; neither has "name."
  // with its trailing dot.
  if (dot == std::string::npos || dot < nameStart || dot + 1 == path.size()) return {};
  std::string extension = path.substr(dot);
  // Lowers ASCII letters only, which leaves UTF-8 bytes intact and does not depend on the locale.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension;
}

std::string GameUtility::GetPlatform() {
  struct Spelling {
    const char* system;  // as the engine names the operating system
    const char* player;
    const char* editor;
  };
  static constexpr std::array<Spelling, 2> spellings{{
      {"Linux", "LinuxPlayer", "LinuxEditor"},
      {"Darwin", "OSXPlayer", "OSXEditor"},
  }};
  const std::string system = Application::PlatformName();
  for (const Spelling& s : spellings)
    if (system == s.system) return Application::IsEditor() ? s.editor : s.player;
  // A system outside the table is returned under the engine's own name, in the editor as well.
  return system;
}

bool GameUtility::IsMobile() {
  const std::string platform = GetPlatform();
  return platform == "Android" || platform == "IPhonePlayer";
}

void GameUtility::SetLayerRecursively(keelson::engine::SceneObject* go, int32_t layerNumber) {
  if (!go) return;
  go->SetLayer(layerNumber);
  for (auto* child : go->Children()) SetLayerRecursively(child, layerNumber);
}
