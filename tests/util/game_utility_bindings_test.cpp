// GameUtility from script, on real files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "js_test_support.h"
#include "platform/engine/application.h"
#include "support/temp_dir.h"
#include "util/bindings.h"
#include "util/game_utility.h"

namespace {

namespace fs = std::filesystem;

// A script and the text expected from Eval, where null and undefined appear as those words.
struct Call {
  std::string script;
  std::string result;
};

// Reads the file without going through GameUtility, so what was written is checked independently.
// A missing file reads as an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GameUtilityFromScript : public keelson::js::testing::ScriptTest {
 protected:
  // The folder's path is pasted into a single-quoted script string, so it must not contain a quote
  // or a backslash.
  void SetUp() override {
    Start(&Keelson::RegisterUtilTypes);
    Eval("var G = native.GameUtility; var dir = '" + temp.Path().string() + "';");
  }
  // The calls run in order and may build on each other.
  void ExpectResults(const std::vector<Call>& calls) {
    for (const Call& c : calls) EXPECT_EQ(Eval(c.script), c.result) << c.script;
  }
  // Cuts the message just after the 20-character marker, because the rest is the system's own
  // wording. Without the marker, npos + 20 wraps round to 19, and the 19 characters returned
  // cannot equal the 25 of "Error: native exception: ".
  std::string NativeFailurePrefix(const std::string& script) {
    const std::string error = ErrorOf(script);
    return error.substr(0, error.find(": native exception: ") + 20);
  }

  keelson::testing::TempDir temp;
};

// The rows share one folder and depend on their order: the reads use files written above them, and
// the last row uses b.bin as an obstacle. Having no path to delete counts as success, while having
// none to rename, write or read does not.
TEST_F(GameUtilityFromScript, SafeWritesAndReadsNeverThrow) {
  ExpectResults({
      {"G.SafeWriteAllText(dir + '/new/sub/a.txt', 'héllo')", "true"},
      {"G.SafeReadAllText(dir + '/new/sub/a.txt')", "héllo"},
      {"G.SafeWriteAllBytes(dir + '/b.bin', native.ByteArray.FromArray([0, 255, 7]))", "true"},
      {"G.SafeReadAllBytes(dir + '/b.bin').ToArray().join()", "0,255,7"},
      {"G.SafeWriteAllLines(dir + '/l.txt', native.StringArray.FromArray(['a', 'b']))", "true"},
      {"G.SafeReadAllLines(dir + '/l.txt').ToArray().join('|')", "a|b"},
      // Nothing to read, nothing to write, or no path: false or null, never an error.
      {"G.SafeReadAllText(dir + '/missing.txt')", "null"},
      {"G.SafeReadAllBytes(dir + '/missing.txt')", "null"},
      {"G.SafeReadAllLines(dir + '/missing.txt')", "null"},
      {"G.SafeWriteAllBytes(dir + '/c.bin', null)", "false"},
      {"G.SafeWriteAllLines(dir + '/m.txt', null)", "false"},
      {"G.SafeWriteAllText(null, 'x')", "false"},
      {"G.SafeReadAllText(null)", "null"},
      {"G.SafeDeleteFile(null)", "true"},
      {"G.SafeRenameFile(null, dir + '/x')", "false"},
      {"G.SafeWriteAllText(dir + '/b.bin/inside.txt', 'x')", "false"},  // a file stands where a folder must
  });
  // The é of the script string is stored as UTF-8, the two bytes C3 A9.
  EXPECT_EQ(ReadBytes(temp / "new/sub/a.txt"), "h\xC3\xA9llo");
  // Each line gets a newline after it, the last one included.
  EXPECT_EQ(ReadBytes(temp / "l.txt"), "a\nb\n");
  // Null content is refused before a file is created, so no empty file is left behind.
  EXPECT_FALSE(fs::exists(temp / "c.bin"));
  EXPECT_FALSE(fs::exists(temp / "m.txt"));
}

TEST_F(GameUtilityFromScript, SafeWriteReplacesAReadOnlyFile) {
  const fs::path file = temp / "locked.txt";
  // The temporary stream closes at the end of the statement, so "old" is in the file before the
  // write permission goes.
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Eval("G.SafeWriteAllText(dir + '/locked.txt', 'new')"), "true");
  EXPECT_EQ(ReadBytes(file), "new");
}

// A missing source counts as success for a rename but as failure for a copy. A copy creates the
// destination's folder, whereas a rename into a missing folder fails and leaves moved.txt where it
// was.
TEST_F(GameUtilityFromScript, MovesCopiesAndDeletes) {
  std::ofstream(temp / "a.txt") << "a";
  ExpectResults({
      {"G.SafeRenameFile(dir + '/missing', dir + '/x')", "true"},
      {"G.SafeCopyFile(dir + '/missing', dir + '/x')", "false"},
      {"G.SafeCopyFile(dir + '/a.txt', dir + '/copy/a.txt')", "true"},
      {"G.SafeRenameFile(dir + '/a.txt', dir + '/moved.txt')", "true"},
      {"G.SafeRenameFile(dir + '/moved.txt', dir + '/no/such/folder.txt')", "false"},
      {"G.SafeClearDir(dir + '/fresh')", "true"},
      {"G.SafeDeleteFile(dir + '/copy/a.txt')", "true"},
      {"G.SafeDeleteDir(dir + '/copy')", "true"},
  });
  EXPECT_TRUE(fs::is_directory(temp / "fresh"));
  EXPECT_TRUE(fs::is_empty(temp / "fresh"));
  EXPECT_EQ(ReadBytes(temp / "moved.txt"), "a");
  EXPECT_FALSE(fs::exists(temp / "copy"));
  EXPECT_FALSE(fs::exists(temp / "a.txt"));
}

// The first row defines `rel`, which strips the folder and its slash from each path, so later rows
// can compare short names. A file's extension is lowercased before the comparison, so ".png" finds
// b.PNG; passing true selects the files that do not match, and a null list selects them all.
TEST_F(GameUtilityFromScript, ListingsReturnStringArraysOrNull) {
  for (const char* name : {"a.png", "sub/b.PNG", "sub/deeper/c.txt", "d.txt"}) {
    fs::create_directories((temp / name).parent_path());
    std::ofstream(temp / name) << name;
  }
  ExpectResults({
      {"const rel = (list) => list.ToArray().map((p) => p.slice(dir.length + 1)).join();", "undefined"},
      {"rel(G.GetSpecifyFilesInFolder(dir, native.StringArray.FromArray(['.png']), false))",
       "a.png,sub/b.PNG"},
      {"rel(G.GetSpecifyFilesInFolder(dir, native.StringArray.FromArray(['.png']), true))",
       "d.txt,sub/deeper/c.txt"},
      {"rel(G.GetSpecifyFilesInFolder(dir, null, false))", "a.png,d.txt,sub/b.PNG,sub/deeper/c.txt"},
      {"rel(G.GetSpecifyFilesInFolder(dir, '*.txt'))", "d.txt,sub/deeper/c.txt"},
      {"rel(G.GetAllFilesInFolder(dir))", "a.png,d.txt,sub/b.PNG,sub/deeper/c.txt"},
      {"rel(G.GetAllDirsInFolder(dir))", "sub,sub/deeper"},
      {"G.GetAllFilesInFolder(null)", "null"},
      {"G.GetSpecifyFilesInFolder('', '*')", "null"},
      {"G.GetArrayNum(G.GetAllFilesInFolder(dir))", "4"},
  });
  // Lists are host string arrays; a script array is not one.
  EXPECT_EQ(ErrorOf("G.GetSpecifyFilesInFolder(dir, ['.png'], false)"),
            "Error: invalid arguments to GetSpecifyFilesInFolder");
}

// These functions have no Safe in their names and let the filesystem error through to script as an
// exception. A null path is still accepted and does nothing.
TEST_F(GameUtilityFromScript, FolderOperationsThrowOnAMissingFolder) {
  for (const char* script : {"G.GetAllDirsInFolder(dir + '/missing')", "G.DeleteDirectory(dir + '/missing')"})
    EXPECT_EQ(NativeFailurePrefix(script), "Error: native exception: ") << script;
  ExpectResults({
      {"G.CheckFileAndCreateDirWhenNeeded(dir + '/made/for/file.txt')", "undefined"},
      {"G.CheckDirAndCreateWhenNeeded(dir + '/made/dir')", "undefined"},
      {"G.CheckDirAndCreateWhenNeeded(null)", "undefined"},
  });
  EXPECT_TRUE(fs::is_directory(temp / "made/for"));
  // Only the folders leading to the file are made, never the file itself.
  EXPECT_FALSE(fs::exists(temp / "made/for/file.txt"));
  EXPECT_TRUE(fs::is_directory(temp / "made/dir"));
}

// Backslashes are halved twice, by C++ and then by the script, so four in the source stand for one
// in the path. The asset path and platform rows expect whatever the native call returns, so they
// check the binding and not a fixed value.
TEST_F(GameUtilityFromScript, PathsPlatformAndArrays) {
  const std::string dataFile = (keelson::engine::Application::DataPath() / "Textures/a.png").string();
  ExpectResults({
      {"G.FormatToEnginePath('C:\\\\game\\\\a.png')", "C:/game/a.png"},
      {"G.FormatToSysFilePath('a/b/c')", "a\\b\\c"},
      {"G.GetFileExtension('x/B.PNG')", ".png"},
      {"G.GetFileExtension('noext')", ""},
      {"G.FullPathToAssetPath('" + dataFile + "')",
       GameUtility::FullPathToAssetPath(dataFile).value_or("null")},
      {"G.FullPathToAssetPath('/elsewhere/a.png')", "null"},
      {"G.GetPlatform()", GameUtility::GetPlatform()},
      {"G.IsMobile()", "false"},
      {"G.AssetsFolderName", "Assets"},
      {"G.GetArrayNum(null)", "0"},
      {"G.GetArrayNum(new native.ByteArray(3))", "3"},
      {"G.GetArrayNum(new native.StringArray(2))", "2"},
      {"G.SetLayerRecursively(null, 3)", "undefined"},
  });
  // Only null and host arrays are counted; a script array is refused when the arguments are
  // matched.
  EXPECT_EQ(ErrorOf("G.GetArrayNum([1, 2])"), "Error: invalid arguments to GetArrayNum");
  // An omitted argument behaves like an explicit null, and the message names the function and the
  // parameter.
  for (const char* missing : {"G.GetFileExtension(null)", "G.GetFileExtension()"})
    EXPECT_NE(ErrorOf(missing).find("GameUtility.GetFileExtension: path is null"), std::string::npos) << missing;
}

}  // namespace
