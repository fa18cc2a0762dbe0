#pragma once
#include <string_view>

namespace keelson::assets {

// Matches a '/'-separated relative path against a pattern: '*' and '?' stay within one component,
// a "**" component stands for any number of components (none included).
bool GlobMatch(std::string_view pattern, std::string_view path);

}  // namespace keelson::assets
