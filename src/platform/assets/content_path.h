#pragma once
// Keeps every address, manifest path and cache name inside its root: relative paths are checked
// lexically, and resolved paths are checked again after symbolic links are followed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace keelson::assets {

// Why `path` is not a safe relative path ("is absolute", "contains '..'", ...), or nullopt when it is.
// Safe: non-empty, '/'-separated, no empty, "." or ".." component, no backslash, no control character,
// no drive prefix.
std::optional<std::string> RelativePathProblem(std::string_view path);

// A plain file name of letters, digits, '.', '_' and '-', neither "." nor "..": bundle and catalog names.
bool IsSafeName(std::string_view name);

// `root` / `relative`, after checking `relative` and, once symbolic links are resolved, that the result
// still lies inside `root`. Throws ContentError naming `what` ("address", "manifest path", ...) otherwise.
std::filesystem::path ResolveInside(const std::filesystem::path& root, std::string_view relative,
                                    std::string_view what);

// Whether `path` (existing or not) lies inside `root` once symbolic links are resolved.
bool LiesInside(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace keelson::assets
