/*
 * Checks paths and names as text, and checks where a joined path really leads on disk.
 * ResolveInside runs both in order: RelativePathProblem refuses a malformed path before the disk
 * is touched, then LiesInside catches symbolic links, which the text cannot show.
 */
#include "platform/assets/content_path.h"

#include "platform/assets/content_error.h"

namespace keelson::assets {

std::optional<std::string> RelativePathProblem(std::string_view path) {
  if (path.empty()) return "is empty";
  if (path.front() == '/') return "is absolute";
  // Refuses "C:x" as well as "C:/x"; a colon further on, as in "ab:c", passes.
  if (path.size() >= 2 && path[1] == ':') return "has a drive prefix";
  for (char c : path) {
    if (c == '\\') return "contains a backslash";
    // Without the cast, bytes of UTF-8 text would be negative where char is signed, and would
    // count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "contains a control character";
  }
  size_t start = 0;
  // The `<=` gives a trailing slash its empty component: for "a/" the second round starts at 2,
  // the size, and finds an empty part.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty()) return "has an empty component";
    if (part == ".") return "contains '.'";
    if (part == "..") return "contains '..'";
    start = end + 1;
  }
  return std::nullopt;
}

bool IsSafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Compares whole components, so "/data/ab" is not inside "/data/a". The root counts as inside
// itself, and a path that cannot be resolved counts as outside.
bool LiesInside(const std::filesystem::path& root, const std::filesystem::path& path) {
  std::error_code error;
  auto realRoot = std::filesystem::weakly_canonical(root, error);
  if (error) return false;
  auto realPath = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  auto rootIt = realRoot.begin(), pathIt = realPath.begin();
  for (; rootIt != realRoot.end(); ++rootIt, ++pathIt) {
    if (rootIt->empty()) continue;  // a trailing separator
    if (pathIt == realPath.end() || *rootIt != *pathIt) return false;
  }
  return true;
}

std::filesystem::path ResolveInside(const std::filesystem::path& root, std::string_view relative,
                                    std::string_view what) {
  if (auto problem = RelativePathProblem(relative))
    throw ContentError(std::string(what) + " '" + std::string(relative) + "' " + *problem);
  auto joined = root / std::filesystem::path(std::string(relative));
  if (!LiesInside(root, joined))
    throw ContentError(std::string(what) + " '" + std::string(relative) + "' reaches outside " +
                       root.string());
  return joined;
}

}  // namespace keelson::assets
