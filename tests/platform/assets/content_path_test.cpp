/*
 * Checks the functions that keep content paths inside their folder. RelativePathProblem and
 * IsSafeName are given plain text and judge it without any file being set up. ResolveInside and
 * LiesInside are tried on real temporary folders, since symbolic links can lead out of a folder
 * even when the text of a path looks harmless.
 */
#include "platform/assets/content_path.h"

#include <gtest/gtest.h>

#include "fixtures/test_files.h"
#include "platform/assets/content_error.h"
#include "support/temp_dir.h"

namespace keelson::assets {
namespace {

TEST(ContentPath, RelativePathProblems) {
  struct Case {
    const char* path;
    const char* problem;  // nullptr: safe
  };
  // Dots count only as a whole component: "..a/b.." passes, while "a/.." does not.
  const Case cases[] = {
      {"a.txt", nullptr},
      {"ui/atlas/a0.png", nullptr},
      {"..a/b..", nullptr},
      {"", "is empty"},
      {"/etc/passwd", "is absolute"},
      {"C:/x", "has a drive prefix"},
      {"../x", "contains '..'"},
      {"a/../../x", "contains '..'"},
      {"a/..", "contains '..'"},
      {"./a", "contains '.'"},
      {"a//b", "has an empty component"},
      {"a/", "has an empty component"},
      {"a\\..\\b", "contains a backslash"},
      {"a\nb", "contains a control character"},
  };
  for (const auto& c : cases) {
    auto problem = RelativePathProblem(c.path);
    if (c.problem == nullptr) {
      // The message is evaluated only when the expectation fails, so an empty optional is not
      // dereferenced.
      EXPECT_FALSE(problem) << c.path << ": " << *problem;
    } else {
      ASSERT_TRUE(problem) << c.path;
      EXPECT_EQ(*problem, c.problem) << c.path;
    }
  }
}

TEST(ContentPath, SafeNames) {
  for (const char* name : {"main.zip", "a-b_c.9", "main"}) EXPECT_TRUE(IsSafeName(name)) << name;
  for (const char* name : {"", ".", "..", "a/b", "a b", "a\\b", "\xc3\xa9"})
    EXPECT_FALSE(IsSafeName(name)) << name;
}

TEST(ContentPath, ResolveInsideRefusesSymbolicLinkEscapes) {
  testing::TempDir temp;
  testing::WriteTestFile(temp / "outside/secret.txt", "secret");
  testing::WriteTestFile(temp / "root/inside.txt", "ok");
  std::filesystem::create_directories(temp / "root/sub");
  std::filesystem::create_symlink(temp / "outside", temp / "root/sub/escape");
  std::filesystem::create_symlink(temp / "outside/secret.txt", temp / "root/link.txt");
  // A link is no problem in itself: this one ends inside the root, and resolving it returns the
  // link's own path, not its target's.
  std::filesystem::create_symlink(temp / "root/inside.txt", temp / "root/fine.txt");
  auto root = temp / "root";

  EXPECT_EQ(ResolveInside(root, "inside.txt", "address"), root / "inside.txt");
  EXPECT_EQ(ResolveInside(root, "fine.txt", "address"), root / "fine.txt");
  // The first two look harmless as text and need their links followed; the other two are refused
  // for how they are written.
  for (const char* escape : {"sub/escape/secret.txt", "link.txt", "../outside/secret.txt", "/etc/passwd"}) {
    try {
      ResolveInside(root, escape, "address");
      ADD_FAILURE() << escape << " was resolved";
    } catch (const ContentError& e) {
      // The third argument, "address", labels the path in the error message.
      EXPECT_NE(std::string(e.what()).find(std::string("address '") + escape + "'"), std::string::npos)
          << e.what();
    }
  }
}

TEST(ContentPath, LiesInsideComparesWholeComponents) {
  testing::TempDir temp;
  std::filesystem::create_directories(temp / "ab");
  // As text, "ab/x" starts with "a", but its first component is "ab".
  EXPECT_FALSE(LiesInside(temp / "a", temp / "ab/x"));
  EXPECT_TRUE(LiesInside(temp / "ab", temp / "ab/x"));
  EXPECT_TRUE(LiesInside(temp / "ab", temp / "ab"));
}

}  // namespace
}  // namespace keelson::assets
