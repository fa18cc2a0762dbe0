/*
 * Runs a table of patterns and paths through GlobMatch, covering both matches and near misses.
 */
#include "platform/assets/glob.h"

#include <gtest/gtest.h>

namespace keelson::assets {
namespace {

TEST(Glob, Matches) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"*.js", "a.js", true},
      {"*.js", "dir/a.js", false},
      {"**/*.js", "a.js", true},
      {"**/*.js", "x/y/a.js", true},
      {"ui/**", "ui/a/b.png", true},
      {"ui/**", "uix/a.png", false},
      {"ui/**/atlas?.png", "ui/atlas0.png", true},
      {"ui/**/atlas?.png", "ui/p/q/atlas10.png", false},
      {"config/*.json", "config/item.json", true},
      {"config/*.json", "config/sub/item.json", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*", "", true},
      {"readme.txt", "readme.txt", true},
      {"readme.txt", "readme.txt.bak", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GlobMatch(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
}

}  // namespace
}  // namespace keelson::assets
