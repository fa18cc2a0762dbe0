#pragma once
// The scripts' toolbox of path conversion, platform questions, folder listings and file operations.
//
// The Safe operations are the ones scripts are meant to use: they never throw, create the folders they
// need, clear read-only flags first and answer false (writes, deletes, moves) or std::nullopt (reads).
// They take any path the caller gives. The other operations throw std::filesystem::filesystem_error,
// which names the path, on a bad or missing folder.
//
// Paths are UTF-8 text; a null path from a script arrives as the empty string, which every operation
// treats as "no path". Listings are deterministic: breadth first from the given folder, each folder's
// entries by name; symbolic links to folders are listed but never entered, and deletes remove links
// without touching what they point to.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace keelson::engine {
class SceneObject;
}

class GameUtility {
 public:
  static constexpr const char* AssetsFolderName = "Assets";

  static std::string FormatToEnginePath(const std::string& path);
  static std::string FormatToSysFilePath(const std::string& path);
  // "Assets/..." for a path inside the application's data folder, std::nullopt otherwise.
  static std::optional<std::string> FullPathToAssetPath(const std::string& full_path);
  // ".png" for "a/B.PNG"; empty when the last component has no extension.
  static std::string GetFileExtension(const std::string& path);
  // The platform as the engine's platform list spells it ("LinuxPlayer", "LinuxEditor", ...).
  static std::string GetPlatform();
  static bool IsMobile();
  // The layer of go and of every object below it, inactive ones included; nothing for null.
  static void SetLayerRecursively(keelson::engine::SceneObject* go, int32_t layerNumber);
  template <class Array>
  static int32_t GetArrayNum(const Array* arr) {
    return arr ? static_cast<int32_t>(std::size(*arr)) : 0;
  }

  // Every file under path, kept (exclude false) or dropped (exclude true) by whether its lower-case
  // extension is in extensions; every file when extensions is std::nullopt.
  static std::optional<std::vector<std::string>> GetSpecifyFilesInFolder(
      const std::string& path, const std::optional<std::vector<std::string>>& extensions, bool exclude);
  // Every file under path whose name matches pattern ('*' any run of characters, '?' one character).
  static std::optional<std::vector<std::string>> GetSpecifyFilesInFolder(const std::string& path,
                                                                         const std::string& pattern);
  static std::optional<std::vector<std::string>> GetAllFilesInFolder(const std::string& path);
  static std::vector<std::string> GetAllDirsInFolder(const std::string& path);

  static void CheckFileAndCreateDirWhenNeeded(const std::string& filePath);
  static void CheckDirAndCreateWhenNeeded(const std::string& folderPath);
  static void DeleteDirectory(const std::string& dirPath);

  static bool SafeWriteAllBytes(const std::string& outFile, const std::vector<uint8_t>& outBytes);
  // Each line followed by "\n"; UTF-8 without byte-order mark, as SafeWriteAllText.
  static bool SafeWriteAllLines(const std::string& outFile, const std::vector<std::string>& outLines);
  static bool SafeWriteAllText(const std::string& outFile, const std::string& text);
  static std::optional<std::vector<uint8_t>> SafeReadAllBytes(const std::string& inFile);
  // Decoded by byte-order mark (UTF-8, UTF-16, UTF-32), UTF-8 without one; lines end at "\r\n", "\r"
  // or "\n".
  static std::optional<std::vector<std::string>> SafeReadAllLines(const std::string& inFile);
  static std::optional<std::string> SafeReadAllText(const std::string& inFile);

  static bool SafeClearDir(const std::string& folderPath);
  static bool SafeDeleteDir(const std::string& folderPath);
  static bool SafeDeleteFile(const std::string& filePath);
  static bool SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName);
  static bool SafeCopyFile(const std::string& fromFile, const std::string& toFile);
};
