/*
 * Runs GameUtility's file functions from C++ on real files in a temporary folder, which the
 * fixture creates and deletes for each test. The helpers take paths relative to that folder and go
 * straight to the standard library, so preparation and checks do not depend on the functions being
 * tested. Functions named Safe report failure as false or nullopt, while the others throw
 * filesystem_error. Listings are compared in exact order: the files of a folder come before those
 * of its subfolders.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/game_utility.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A fresh temporary folder per test.
class GameUtilityFiles : public ::testing::Test {
 protected:
  // mkdtemp overwrites the X characters with the name it chose, so it needs a writable buffer, and
  // the pattern is the real path only after the call.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "keelson-util-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // The walk reaches a folder's entry before going into it, so the folder is opened up in time to
  // be read. Links are skipped because changing permissions through one would change its target.
  void TearDown() override {
    // Read-only entries left by a failed test must not keep the folder.
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  // Creates missing parent folders and replaces old content. Binary mode keeps line ends and
  // byte-order marks exactly as given.
  void Write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(fs::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << bytes;
  }
  // A missing file also reads as "", so tests that care about the difference call Exists as well.
  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Clears the write permission for owner, group and others. It works on a folder too, and then
  // the entries inside cannot be removed by an ordinary user.
  void MakeReadOnly(const std::string& relative) const {
    fs::permissions(Path(relative), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // Looks at the owner's permission alone, which is enough for files made by this process.
  bool IsReadOnly(const std::string& relative) const {
    return (fs::status(Path(relative)).permissions() & fs::perms::owner_write) == fs::perms::none;
  }
  // Asks about the link itself, so a link whose target is gone still counts as existing.
  bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(Path(relative))); }

  // root/a.png, root/b.txt, root/sub/c.PNG, root/sub/e, root/sub/deeper/d.png
  void MakeTree() const {
    for (const char* file :
         {"tree/a.png", "tree/b.txt", "tree/sub/c.PNG", "tree/sub/e", "tree/sub/deeper/d.png"})
      Write(file, file);
  }
  // Adds the root to each path and keeps the order, which the comparisons rely on.
  Strings Paths(const Strings& relative) const {
    Strings out;
    for (const auto& r : relative) out.push_back(Path(r));
    return out;
  }

  fs::path root_;
};

// The file's extension is lowercased but the list entries are not: ".png" finds c.PNG, while
// ".PNG" finds nothing. An empty entry stands for files without an extension, such as sub/e.
// Passing true turns the selection round.
TEST_F(GameUtilityFiles, FilesByExtension) {
  MakeTree();
  const std::string tree = Path("tree");
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(tree, Strings{".png"}, false),
            Paths({"tree/a.png", "tree/sub/c.PNG", "tree/sub/deeper/d.png"}));
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(tree, Strings{".png"}, true),
            Paths({"tree/b.txt", "tree/sub/e"}));
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(tree, Strings{".PNG"}, false), Strings{});
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(tree, Strings{".txt", ""}, false),
            Paths({"tree/b.txt", "tree/sub/e"}));
  // sub/e comes before sub/deeper/d.png although "deeper" sorts before "e", because a folder's own
  // files are listed first. With no extension list there is no filter.
  const auto all =
      Paths({"tree/a.png", "tree/b.txt", "tree/sub/c.PNG", "tree/sub/e", "tree/sub/deeper/d.png"});
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(tree, std::nullopt, false), all);
  EXPECT_EQ(GameUtility::GetAllFilesInFolder(tree), all);
  EXPECT_EQ(GameUtility::GetAllFilesInFolder(""), std::nullopt);
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder("", Strings{".png"}, false), std::nullopt);
}

// A pattern has to match the whole name, so "e" finds only sub/e. "*.*" also finds that file
// although its name has no dot, which makes it equal to "*".
TEST_F(GameUtilityFiles, FilesByPattern) {
  MakeTree();
  const std::string tree = Path("tree");
  const struct {
    const char* pattern;
    Strings files;
  } cases[] = {
      {"*.png", {"tree/a.png", "tree/sub/deeper/d.png"}},  // names compare case-sensitively
      {"?.txt", {"tree/b.txt"}},
      {"*", {"tree/a.png", "tree/b.txt", "tree/sub/c.PNG", "tree/sub/e", "tree/sub/deeper/d.png"}},
      {"*.*", {"tree/a.png", "tree/b.txt", "tree/sub/c.PNG", "tree/sub/e", "tree/sub/deeper/d.png"}},
      {"*.?NG", {"tree/sub/c.PNG"}},
      {"e", {"tree/sub/e"}},
      {"*x*", {"tree/b.txt"}},
      {"??", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(tree, c.pattern), Paths(c.files)) << c.pattern;
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder("", std::string("*")), std::nullopt);
}

// The first name is one character of three UTF-8 bytes before the dot. Matching byte by byte would
// miss it, and "ab" is rightly too long.
TEST_F(GameUtilityFiles, WildcardQuestionMarkIsOneCharacter) {
  Write("w/航.txt", "");
  Write("w/ab.txt", "");
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(Path("w"), "?.txt"), Paths({"w/航.txt"}));
}

// The folder itself is not in the result, and a parent comes before its child. An empty path
// throws here, whereas the file listings return nullopt for it.
TEST_F(GameUtilityFiles, Folders) {
  MakeTree();
  EXPECT_EQ(GameUtility::GetAllDirsInFolder(Path("tree")), Paths({"tree/sub", "tree/sub/deeper"}));
  EXPECT_THROW(GameUtility::GetAllDirsInFolder(Path("missing")), fs::filesystem_error);
  EXPECT_THROW(GameUtility::GetAllDirsInFolder(""), fs::filesystem_error);
  EXPECT_THROW(GameUtility::GetAllFilesInFolder(Path("missing")), fs::filesystem_error);
}

// Going through the link would report secret.txt, which lies outside the tree. The link still
// appears among the folders.
TEST_F(GameUtilityFiles, LinkedFolderIsListedButNotEntered) {
  Write("outside/secret.txt", "x");
  Write("tree/a.txt", "a");
  fs::create_directory_symlink(Path("outside"), Path("tree/link"));
  EXPECT_EQ(GameUtility::GetAllFilesInFolder(Path("tree")), Paths({"tree/a.txt"}));
  EXPECT_EQ(GameUtility::GetAllDirsInFolder(Path("tree")), Paths({"tree/link"}));
}

// The first function makes the parents of a path, the second the path itself. Empty paths and
// folders that already exist are accepted without an error.
TEST_F(GameUtilityFiles, CreateFoldersWhenNeeded) {
  GameUtility::CheckFileAndCreateDirWhenNeeded(Path("x/y/z.txt"));
  EXPECT_TRUE(fs::is_directory(Path("x/y")));
  EXPECT_FALSE(Exists("x/y/z.txt"));
  GameUtility::CheckDirAndCreateWhenNeeded(Path("p/q"));
  EXPECT_TRUE(fs::is_directory(Path("p/q")));
  GameUtility::CheckDirAndCreateWhenNeeded(Path("p/q"));  // already there
  GameUtility::CheckFileAndCreateDirWhenNeeded("");
  GameUtility::CheckDirAndCreateWhenNeeded("");
  GameUtility::CheckFileAndCreateDirWhenNeeded("relative-file-only.txt");  // no folder to make

  // A regular file where a folder is needed throws in both positions, as the parent of the path
  // and as the path itself.
  Write("blocker", "file");
  EXPECT_THROW(GameUtility::CheckFileAndCreateDirWhenNeeded(Path("blocker/f.txt")), fs::filesystem_error);
  EXPECT_THROW(GameUtility::CheckDirAndCreateWhenNeeded(Path("blocker")), fs::filesystem_error);
}

// Missing parent folders are created on the way, and the text is written byte for byte.
TEST_F(GameUtilityFiles, SafeWrites) {
  EXPECT_TRUE(GameUtility::SafeWriteAllText(Path("new/folder/t.txt"), "航海\n"));
  EXPECT_EQ(Read("new/folder/t.txt"), "航海\n");  // UTF-8, no byte-order mark

  // A newline follows each line, so an empty string in the middle gives "\n\n", and a list without
  // lines gives an empty file.
  EXPECT_TRUE(GameUtility::SafeWriteAllLines(Path("lines.txt"), {"a", "", "b"}));
  EXPECT_EQ(Read("lines.txt"), "a\n\nb\n");
  EXPECT_TRUE(GameUtility::SafeWriteAllLines(Path("nolines.txt"), {}));
  EXPECT_EQ(Read("nolines.txt"), "");

  const std::vector<uint8_t> bytes{0, 1, 0xFF, 0};
  EXPECT_TRUE(GameUtility::SafeWriteAllBytes(Path("b/bytes.bin"), bytes));
  // The explicit length of 4 is needed because the text starts with a zero byte, where a plain
  // literal would end.
  EXPECT_EQ(Read("b/bytes.bin"), std::string("\0\x01\xFF\0", 4));

  // The new text is shorter than the old 25 characters, so any tail left behind would show.
  Write("long.txt", "a much longer old content");
  EXPECT_TRUE(GameUtility::SafeWriteAllText(Path("long.txt"), "short"));
  EXPECT_EQ(Read("long.txt"), "short");
}

// The permission is not restored afterwards: the file stays writable.
TEST_F(GameUtilityFiles, SafeWriteClearsReadOnly) {
  Write("ro.txt", "old");
  MakeReadOnly("ro.txt");
  EXPECT_TRUE(GameUtility::SafeWriteAllText(Path("ro.txt"), "new"));
  EXPECT_EQ(Read("ro.txt"), "new");
  EXPECT_FALSE(IsReadOnly("ro.txt"));
}

// The failures are an empty path, a folder at the path, and a file where the parent folder should
// be. The file in the way keeps its content.
TEST_F(GameUtilityFiles, SafeWriteFailuresAreFalse) {
  Write("blocker", "file");
  fs::create_directory(Path("folder"));
  EXPECT_FALSE(GameUtility::SafeWriteAllText("", "x"));
  EXPECT_FALSE(GameUtility::SafeWriteAllText(Path("folder"), "x"));  // a folder is in the way
  EXPECT_FALSE(GameUtility::SafeWriteAllBytes(Path("blocker/f.bin"), {1}));
  EXPECT_FALSE(GameUtility::SafeWriteAllLines(Path("blocker/f.txt"), {"a"}));
  EXPECT_EQ(Read("blocker"), "file");
}

// Text comes back with its line ends untouched, while the line reader accepts "\r\n", "\r" and
// "\n", counting "\r\n" as one break. The 20 bytes are 5 + 4 + 6 + 1 + 4.
TEST_F(GameUtilityFiles, SafeReads) {
  Write("t.txt", "one\r\ntwo\rthree\n\nfour");
  EXPECT_EQ(GameUtility::SafeReadAllText(Path("t.txt")), "one\r\ntwo\rthree\n\nfour");
  EXPECT_EQ(GameUtility::SafeReadAllLines(Path("t.txt")), (Strings{"one", "two", "three", "", "four"}));
  EXPECT_EQ(GameUtility::SafeReadAllBytes(Path("t.txt"))->size(), 20u);

  // A final newline ends the last line and does not start another. An empty file has no lines, but
  // it is still a successful read and not nullopt.
  Write("trailing.txt", "a\n");
  EXPECT_EQ(GameUtility::SafeReadAllLines(Path("trailing.txt")), Strings{"a"});
  Write("empty.txt", "");
  EXPECT_EQ(GameUtility::SafeReadAllLines(Path("empty.txt")), Strings{});
  EXPECT_EQ(GameUtility::SafeReadAllText(Path("empty.txt")), "");
  EXPECT_EQ(GameUtility::SafeReadAllBytes(Path("empty.txt")), std::vector<uint8_t>{});
}

// An empty path, a missing file, a folder and a missing parent all give nullopt, so callers can
// tell them from an empty file.
TEST_F(GameUtilityFiles, SafeReadsOfNothingAreNull) {
  fs::create_directory(Path("folder"));
  for (const std::string& path : {std::string(), Path("missing.txt"), Path("folder"), Path("nodir/x.txt")}) {
    EXPECT_EQ(GameUtility::SafeReadAllText(path), std::nullopt) << path;
    EXPECT_EQ(GameUtility::SafeReadAllLines(path), std::nullopt) << path;
    EXPECT_EQ(GameUtility::SafeReadAllBytes(path), std::nullopt) << path;
  }
}

// The mark selects the encoding and is left out of the text; without one the bytes are taken as
// UTF-8. The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, FF FE, so the
// longer has to be recognised first. In the last case the lone byte E9 is not valid UTF-8 and
// becomes the replacement character, EF BF BD.
TEST_F(GameUtilityFiles, SafeReadDecodesByteOrderMarks) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes; as plain literals the UTF-16 and UTF-32 contents would be
  // cut at the first one.
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"utf8", "h\xC3\xA9\nx", "hé\nx"},
      {"utf8-bom", "\xEF\xBB\xBFh\xC3\xA9\nx", "hé\nx"},
      {"utf16le", "\xFF\xFEh\0\xE9\0\n\0x\0"s, "hé\nx"},
      {"utf16be", "\xFE\xFF\0h\0\xE9\0\n\0x"s, "hé\nx"},
      {"utf32le", "\xFF\xFE\0\0h\0\0\0\xE9\0\0\0\n\0\0\0x\0\0\0"s, "hé\nx"},
      {"utf32be", "\0\0\xFE\xFF\0\0\0h\0\0\0\xE9\0\0\0\n\0\0\0x"s, "hé\nx"},
      {"latin1-bytes", "h\xE9\nx", "h\xEF\xBF\xBD\nx"},
  };
  for (const auto& c : cases) {
    Write(c.name, c.bytes);
    EXPECT_EQ(GameUtility::SafeReadAllText(Path(c.name)), c.text) << c.name;
    EXPECT_EQ(GameUtility::SafeReadAllLines(Path(c.name)),
              (Strings{c.text.substr(0, c.text.find('\n')), "x"}))
        << c.name;
  }
}

// Reading has a side effect: the read-only state is cleared even though nothing is written.
TEST_F(GameUtilityFiles, SafeReadOfReadOnlyFile) {
  Write("ro.txt", "kept");
  MakeReadOnly("ro.txt");
  EXPECT_EQ(GameUtility::SafeReadAllText(Path("ro.txt")), "kept");
  EXPECT_FALSE(IsReadOnly("ro.txt"));
}

// Deleting an entry needs write permission on its folder, so "deeper" must be made writable before
// d.png can go. A missing folder or a path to a file throws, and the file is left as it was.
TEST_F(GameUtilityFiles, DeleteDirectoryRemovesReadOnlyTree) {
  MakeTree();
  MakeReadOnly("tree/a.png");
  MakeReadOnly("tree/sub/deeper/d.png");
  MakeReadOnly("tree/sub/deeper");
  GameUtility::DeleteDirectory(Path("tree"));
  EXPECT_FALSE(Exists("tree"));
  EXPECT_THROW(GameUtility::DeleteDirectory(Path("tree")), fs::filesystem_error);
  Write("file", "x");
  EXPECT_THROW(GameUtility::DeleteDirectory(Path("file")), fs::filesystem_error);
  EXPECT_EQ(Read("file"), "x");
}

// Links are removed as links, both inside the tree and when the given path is itself one.
// Following them would delete the files under "outside".
TEST_F(GameUtilityFiles, DeleteDirectoryLeavesLinkTargetsAlone) {
  Write("outside/keep.txt", "keep");
  Write("outside-file.txt", "keep too");
  Write("tree/a.txt", "a");
  fs::create_directory_symlink(Path("outside"), Path("tree/dirlink"));
  fs::create_symlink(Path("outside-file.txt"), Path("tree/filelink"));
  fs::create_directory_symlink(Path("outside"), Path("toplink"));

  GameUtility::DeleteDirectory(Path("tree"));
  EXPECT_FALSE(Exists("tree"));
  GameUtility::DeleteDirectory(Path("toplink"));
  EXPECT_FALSE(Exists("toplink"));
  EXPECT_EQ(Read("outside/keep.txt"), "keep");
  EXPECT_EQ(Read("outside-file.txt"), "keep too");
}

// A missing folder is created, and an existing one loses its contents, read-only files included,
// but stays. An empty path counts as done, while a file at the path is a failure and is kept.
TEST_F(GameUtilityFiles, SafeClearDir) {
  EXPECT_TRUE(GameUtility::SafeClearDir(Path("fresh/inner")));
  EXPECT_TRUE(fs::is_directory(Path("fresh/inner")));

  MakeTree();
  MakeReadOnly("tree/sub/c.PNG");
  EXPECT_TRUE(GameUtility::SafeClearDir(Path("tree")));
  EXPECT_TRUE(fs::is_directory(Path("tree")));
  EXPECT_TRUE(fs::is_empty(Path("tree")));

  EXPECT_TRUE(GameUtility::SafeClearDir(""));
  Write("file", "x");
  EXPECT_FALSE(GameUtility::SafeClearDir(Path("file")));
  EXPECT_EQ(Read("file"), "x");
}

// The result is true whenever there is no folder to delete, so a second call or an empty path
// succeeds as well.
TEST_F(GameUtilityFiles, SafeDeleteDir) {
  MakeTree();
  EXPECT_TRUE(GameUtility::SafeDeleteDir(Path("tree")));
  EXPECT_FALSE(Exists("tree"));
  EXPECT_TRUE(GameUtility::SafeDeleteDir(Path("tree")));
  EXPECT_TRUE(GameUtility::SafeDeleteDir(""));
  Write("file", "x");
  EXPECT_TRUE(GameUtility::SafeDeleteDir(Path("file")));  // not a folder: nothing to delete
  EXPECT_EQ(Read("file"), "x");
}

// True does not prove that the path is free: a folder there is left alone and the call still
// succeeds.
TEST_F(GameUtilityFiles, SafeDeleteFile) {
  Write("ro.txt", "x");
  MakeReadOnly("ro.txt");
  EXPECT_TRUE(GameUtility::SafeDeleteFile(Path("ro.txt")));
  EXPECT_FALSE(Exists("ro.txt"));
  EXPECT_TRUE(GameUtility::SafeDeleteFile(Path("ro.txt")));
  EXPECT_TRUE(GameUtility::SafeDeleteFile(""));
  fs::create_directory(Path("folder"));
  EXPECT_TRUE(GameUtility::SafeDeleteFile(Path("folder")));  // not a file: left alone
  EXPECT_TRUE(fs::is_directory(Path("folder")));
}

// An existing destination is replaced even when it is read-only.
TEST_F(GameUtilityFiles, SafeRenameFile) {
  Write("src.txt", "moved");
  Write("dst.txt", "old");
  MakeReadOnly("dst.txt");
  EXPECT_TRUE(GameUtility::SafeRenameFile(Path("src.txt"), Path("dst.txt")));
  EXPECT_FALSE(Exists("src.txt"));
  EXPECT_EQ(Read("dst.txt"), "moved");

  EXPECT_TRUE(GameUtility::SafeRenameFile(Path("missing.txt"), Path("x.txt")));  // nothing to move
  EXPECT_FALSE(Exists("x.txt"));
  // An empty source is a failure, unlike a source path where no file exists.
  EXPECT_FALSE(GameUtility::SafeRenameFile("", Path("x.txt")));

  // The destination's folder is not created, and after a failed move the source is still in place
  // with its content.
  EXPECT_FALSE(GameUtility::SafeRenameFile(Path("dst.txt"), Path("no/such/folder/x.txt")));
  EXPECT_EQ(Read("dst.txt"), "moved");
  EXPECT_FALSE(GameUtility::SafeRenameFile(Path("dst.txt"), ""));
  EXPECT_EQ(Read("dst.txt"), "moved");
}

// A read-only destination is replaced as in a rename, but here missing folders are created and a
// missing source is a failure.
TEST_F(GameUtilityFiles, SafeCopyFile) {
  Write("from.txt", "copied");
  Write("to.txt", "old");
  MakeReadOnly("to.txt");
  EXPECT_TRUE(GameUtility::SafeCopyFile(Path("from.txt"), Path("to.txt")));
  EXPECT_EQ(Read("to.txt"), "copied");
  EXPECT_EQ(Read("from.txt"), "copied");

  EXPECT_TRUE(GameUtility::SafeCopyFile(Path("from.txt"), Path("new/folder/to.txt")));
  EXPECT_EQ(Read("new/folder/to.txt"), "copied");

  EXPECT_FALSE(GameUtility::SafeCopyFile(Path("missing.txt"), Path("y.txt")));
  EXPECT_FALSE(Exists("y.txt"));
  EXPECT_FALSE(GameUtility::SafeCopyFile("", Path("y.txt")));
  Write("blocker", "file");
  EXPECT_FALSE(GameUtility::SafeCopyFile(Path("from.txt"), Path("blocker/y.txt")));
}

// Deleting the destination first must not delete the source when both name the same file.
TEST_F(GameUtilityFiles, MoveOrCopyOntoItselfKeepsTheFile) {
  Write("same.txt", "precious");
  // Comparing path strings would not be enough: alias.txt reaches same.txt through a link, and the
  // "./" path below spells the same file differently.
  fs::create_symlink(Path("same.txt"), Path("alias.txt"));
  EXPECT_TRUE(GameUtility::SafeRenameFile(Path("same.txt"), Path("same.txt")));
  EXPECT_TRUE(GameUtility::SafeCopyFile(Path("same.txt"), Path("same.txt")));
  EXPECT_TRUE(GameUtility::SafeCopyFile(Path("same.txt"), Path("alias.txt")));
  EXPECT_TRUE(GameUtility::SafeRenameFile(Path("./same.txt"), Path("same.txt")));
  EXPECT_EQ(Read("same.txt"), "precious");
}

}  // namespace
