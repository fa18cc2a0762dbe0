/*
 * Splits the pattern and the path at each slash and matches them component by component, with
 * recursion for "**" and a loop for the wildcards inside a component.
 */
#include "platform/assets/glob.h"

#include <vector>

namespace keelson::assets {
namespace {

// Empty components are kept: "a/" gives "a" and "", and an empty path gives one empty component.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool MatchComponent(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with one backtrack point for the last '*'.
  size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      // Lets the last '*' take one more character and retries: "*ab" on "aab" first fails at the
      // second 'a', then matches with the star holding one 'a'.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchFrom(const std::vector<std::string_view>& pattern, size_t pi,
               const std::vector<std::string_view>& path, size_t ti) {
  if (pi == pattern.size()) return ti == path.size();
  if (pattern[pi] == "**") {
    for (size_t skip = ti; skip <= path.size(); ++skip)
      if (MatchFrom(pattern, pi + 1, path, skip)) return true;
    return false;
  }
  if (ti == path.size() || !MatchComponent(pattern[pi], path[ti])) return false;
  return MatchFrom(pattern, pi + 1, path, ti + 1);
}

}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view path) {
  return MatchFrom(Components(pattern), 0, Components(path), 0);
}

}  // namespace keelson::assets
