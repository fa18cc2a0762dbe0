// CompiledScriptFolder: entries kept by key in a real folder; damaged ones read as none.
#include "script/compiled_script_folder.h"

#include <gtest/gtest.h>

#include "fixtures/test_files.h"
#include "script_host_fixture.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Works in a folder below a temporary directory. The fixture only names that folder and does not
// create it, so the first Store has to.
class CompiledScriptFolderTest : public EngineTest {
 protected:
  fs::path Folder() const { return temp_ / "compiled"; }
  // The one file the folder holds.
  fs::path OnlyFile() const {
    // The size check does not end the test, so an empty folder is answered with an empty path
    // instead of reading the front of an empty vector.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Folder())) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : files.front();
  }

  const js::CompiledKey key_{"engine 1", "ui/launch.js", "exports.a = 1;"};
  const Bytes bytes_{1, 2, 3, 0, 255, 7};
  TempDir temp_;
};

TEST_F(CompiledScriptFolderTest, KeepsBytesByEngineFileAndSource) {
  CompiledScriptFolder folder(Folder());
  EXPECT_EQ(folder.Find(key_), std::nullopt);
  folder.Store(key_, bytes_);
  EXPECT_EQ(folder.Find(key_), bytes_);
  // A second object on the same folder has nothing in memory, so finding the bytes shows that they
  // were read from disk.
  EXPECT_EQ(CompiledScriptFolder(Folder()).Find(key_), bytes_) << "kept for the next start";

  // Each key differs from the stored one in how its parts are filled. In the last one, engine and
  // file joined together give the same text as the original, so it is a miss only if the boundary
  // between the parts counts.
  const js::CompiledKey others[] = {
      {"engine 2", key_.file, key_.source},
      {key_.engine, "ui/other.js", key_.source},
      {key_.engine, key_.file, "exports.a = 2;"},
      {"engine 1ui/launch.js", "", key_.source},  // the same characters split differently
  };
  for (const js::CompiledKey& other : others) EXPECT_EQ(folder.Find(other), std::nullopt) << other.engine;

  folder.Store(key_, Bytes{9});
  EXPECT_EQ(folder.Find(key_), Bytes{9}) << "replaced";
  // A plain miss and a replaced entry are ordinary events and must stay silent.
  EXPECT_TRUE(log_.Texts(engine::LogType::Warning).empty());
}

TEST_F(CompiledScriptFolderTest, ADamagedEntryReadsAsNoneWithAWarningNamingTheModule) {
  const struct {
    const char* what;
    // Each function takes the whole stored entry and answers a damaged copy. The entry starts with
    // a digest and ends with the payload, so changing the last byte (7 becomes 6) or a digit near
    // the front makes the two disagree.
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"empty", [](std::string) { return std::string(); }},
      {"cut short in the digest", [](std::string s) { return s.substr(0, 20); }},
      {"cut short in the payload", [](std::string s) { return s.substr(0, s.size() - 1); }},
      {"a payload byte changed", [](std::string s) { return s.back() ^= 1, s; }},
      {"a digest digit changed", [](std::string s) { return s[3] = s[3] == '0' ? '1' : '0', s; }},
  };
  for (const auto& c : cases) {
    // Every case starts from an empty folder and log, so OnlyFile finds one entry and the exact
    // warning list holds that case's warning alone.
    fs::remove_all(Folder());
    log_.Clear();
    CompiledScriptFolder folder(Folder());
    folder.Store(key_, bytes_);
    const fs::path file = OnlyFile();
    WriteTestFile(file, c.damage(ReadTestFile(file)));
    EXPECT_EQ(folder.Find(key_), std::nullopt) << c.what;
    EXPECT_EQ(log_.Texts(engine::LogType::Warning),
              std::vector<std::string>{"the compiled script " + file.string() +
                                       " of ui/launch.js is damaged; the module is compiled again"})
        << c.what;
    // A damaged entry must not block its key: storing again replaces it and it can be read once
    // more.
    folder.Store(key_, bytes_);
    EXPECT_EQ(folder.Find(key_), bytes_) << c.what << ": replaced";
  }
}

TEST_F(CompiledScriptFolderTest, TheFirstStoreOfARunRemovesEntriesUnusedForAMonth) {
  const js::CompiledKey used{key_.engine, "used.js", "1"}, unused{key_.engine, "unused.js", "2"},
      recent{key_.engine, "recent.js", "3"};
  // Each entry is stored through an object of its own, leaving the first Store of the object under
  // test still to come, since that is the call that cleans up.
  CompiledScriptFolder(Folder()).Store(used, Bytes{1});
  CompiledScriptFolder(Folder()).Store(unused, Bytes{2});
  CompiledScriptFolder(Folder()).Store(recent, Bytes{3});
  WriteTestFile(Folder() / "left.part", "a store cut short");
  // Everything last used over a month ago, but the entry holding 3 an hour ago.
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(Folder())) {
    // The payload ends the entry, so its last byte tells the three entries apart without knowing
    // their file names.
    const bool isRecent = ReadTestFile(entry.path()).back() == 3;
    fs::last_write_time(entry.path(), isRecent
                                          ? now - std::chrono::hours(1)
                                          : now - CompiledScriptFolder::kUnusedFor - std::chrono::hours(1));
  }

  CompiledScriptFolder folder(Folder());
  // This read has to come before the Store. It renews the entry's time, which was set an hour past
  // the limit; without it the cleanup would remove this entry along with the unused one.
  ASSERT_EQ(folder.Find(used), Bytes{1});  // read: marked as used
  folder.Store(key_, bytes_);
  EXPECT_EQ(folder.Find(used), Bytes{1});
  EXPECT_EQ(folder.Find(recent), Bytes{3});
  EXPECT_EQ(folder.Find(key_), bytes_);
  EXPECT_EQ(folder.Find(unused), std::nullopt);
  // The leftover of an unfinished store is cleaned up by the same age rule.
  EXPECT_FALSE(fs::exists(Folder() / "left.part"));
}

TEST_F(CompiledScriptFolderTest, AFolderThatCannotBeWrittenWarnsOnceAndStoresNothing) {
  // A regular file at the folder's path keeps the folder from being created, so both stores below
  // fail.
  WriteTestFile(Folder(), "a file where the folder should be");
  CompiledScriptFolder folder(Folder());
  folder.Store(key_, bytes_);
  folder.Store({key_.engine, "other.js", key_.source}, bytes_);
  EXPECT_EQ(folder.Find(key_), std::nullopt);
  const std::vector<std::string> warnings = log_.Texts(engine::LogType::Warning);
  // Two failed stores and a lookup give one warning in all. The assertion ends the test here if
  // the list is empty, before its first element is read.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("the compiled script cache cannot be written: ")) << warnings[0];
}

TEST_F(CompiledScriptFolderTest, LivesBesideTheContentCache) {
  assets::ContentSettings settings;
  settings.contentPath = temp_.Path();
  // The compiled scripts go next to this folder, not inside it: the last part, "content", is
  // replaced by "compiled-scripts".
  settings.cacheFolder = temp_ / "data" / "content";
  assets::ContentSystem::Install(std::make_unique<assets::ContentSystem>(std::move(settings)));
  EXPECT_EQ(CompiledScriptFolder::BesideContentCache(), temp_ / "data" / "compiled-scripts");
  // The installed system is shared by the process, so it is taken out again before other tests
  // run. The check above does not end the test on failure, so this line is reached either way.
  assets::ContentSystem::Uninstall();
}

}  // namespace
}  // namespace keelson::testing
