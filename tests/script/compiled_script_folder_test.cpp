// CompiledScriptFolder: entries kept by key in a real folder; damaged ones, and ones this host did not
// write for the module asked for, read as none; the folder stays within its cap.
#include "script/compiled_script_folder.h"

#include <gtest/gtest.h>

#include "fixtures/test_files.h"
#include "platform/assets/sha256.h"
#include "script_host_fixture.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using assets::Sha256Hex;

// Runs CompiledScriptFolder on real files under a temporary folder of the test's own. A test
// stores entries, changes the files, their times or the secret behind the class's back, and looks
// the entries up again. A second CompiledScriptFolder on the same path stands for a later start of
// the host, so what it finds has to come from disk. The warnings collected in log_ are part of the
// expected result, and several tests check that there are none.
class CompiledScriptFolderTest : public EngineTest {
 protected:
  // A subfolder, so that the secret, which lies beside the folder as compiled.key, still lands
  // inside temp_ and is not among the files OnlyFile lists.
  fs::path Folder() const { return temp_ / "compiled"; }
  // The one file the folder holds.
  fs::path OnlyFile() const {
    // Reports a wrong count with EXPECT, since ASSERT cannot be used in a function that returns a
    // value; the empty path then keeps front() off an empty vector.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Folder())) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : files.front();
  }

  const js::CompiledKey key_{"engine 1", "ui/launch.js", "exports.a = 1;"};
  // The 0 and the 255 would not survive handling as text that ends at a NUL or is limited to
  // ASCII.
  const Bytes bytes_{1, 2, 3, 0, 255, 7};
  TempDir temp_;
};

TEST_F(CompiledScriptFolderTest, KeepsBytesByEngineFileAndSource) {
  CompiledScriptFolder folder(Folder());
  // Nothing has been stored yet: a missing entry is an ordinary miss, and the check at the end of
  // the test shows that it gives no warning.
  EXPECT_EQ(folder.Find(key_), std::nullopt);
  folder.Store(key_, bytes_);
  EXPECT_EQ(folder.Find(key_), bytes_);
  EXPECT_EQ(CompiledScriptFolder(Folder()).Find(key_), bytes_) << "kept for the next start";

  // Each key differs from key_ in one part, except the last: "engine 1" followed by "ui/launch.js"
  // reads the same as "engine 1ui/launch.js" followed by nothing, so the parts have to be kept
  // apart, not just joined.
  const js::CompiledKey others[] = {
      {"engine 2", key_.file, key_.source},
      {key_.engine, "ui/other.js", key_.source},
      {key_.engine, key_.file, "exports.a = 2;"},
      {"engine 1ui/launch.js", "", key_.source},  // the same characters split differently
  };
  for (const js::CompiledKey& other : others) EXPECT_EQ(folder.Find(other), std::nullopt) << other.engine;

  folder.Store(key_, Bytes{9});
  EXPECT_EQ(folder.Find(key_), Bytes{9}) << "replaced";
  EXPECT_TRUE(log_.Texts(engine::LogType::Warning).empty());
}

TEST_F(CompiledScriptFolderTest, ADamagedEntryReadsAsNoneWithAWarningNamingTheModule) {
  // An entry is a header, the payload and a 32-byte HMAC at the end, so size() - 33 is the last
  // payload byte. Offsets 3 and 20 both fall in the header's first line, which is 26 bytes long.
  // The comma expressions change the byte and then return the string.
  const struct {
    const char* what;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"empty", [](std::string) { return std::string(); }},
      {"cut short in the header", [](std::string s) { return s.substr(0, 20); }},
      {"cut short in the HMAC", [](std::string s) { return s.substr(0, s.size() - 1); }},
      {"a payload byte changed", [](std::string s) { return s[s.size() - 33] ^= 1, s; }},
      {"an HMAC byte changed", [](std::string s) { return s.back() ^= 1, s; }},
      {"a header byte changed", [](std::string s) { return s[3] ^= 1, s; }},
  };
  for (const auto& c : cases) {
    // OnlyFile needs the folder to hold this case's entry alone. The secret beside the folder
    // stays, so the damage is what makes the lookup fail.
    fs::remove_all(Folder());
    log_.Clear();
    CompiledScriptFolder folder(Folder());
    folder.Store(key_, bytes_);
    const fs::path file = OnlyFile();
    WriteTestFile(file, c.damage(ReadTestFile(file)));
    EXPECT_EQ(folder.Find(key_), std::nullopt) << c.what;
    // Comparing the whole list also shows that one lookup of a damaged entry gives one warning.
    EXPECT_EQ(
        log_.Texts(engine::LogType::Warning),
        std::vector<std::string>{"the compiled script " + file.string() +
                                 " of ui/launch.js is damaged or was not written by this host; the module "
                                 "is compiled again"})
        << c.what;
    folder.Store(key_, bytes_);
    EXPECT_EQ(folder.Find(key_), bytes_) << c.what << ": replaced";
  }
}

// Entries put in place by someone other than this host, each where the module's own entry would be.
TEST_F(CompiledScriptFolderTest, AnEntryNotWrittenHereForThisModuleIsNeverHandedOver) {
  const js::CompiledKey other{key_.engine, "ui/other.js", "exports.b = 2;"};
  // The header written out by hand: a format line, then engine, file and the source's SHA-256 in
  // hex, each after its length. It has to follow the class's format, or the cases built on it stop
  // testing what they are named for.
  const std::string header = std::string("keelson compiled script 2\n") + "8:engine 1" + "12:ui/launch.js" +
                             "64:" + Sha256Hex(std::string_view(key_.source));
  const struct {
    const char* what;
    std::function<std::string(const fs::path& others)> entry;
    const char* warning;
  } cases[] = {
      {"another module's entry (two swapped)", [](const fs::path& others) { return ReadTestFile(others); },
       "was made from another module or source"},
      {"its own entry from another data folder",
       [&](const fs::path&) {
         // This folder has its own secret beside it, so the entry is whole and its header fits the
         // key, but its HMAC was made with another secret.
         CompiledScriptFolder foreign(temp_ / "elsewhere" / "compiled");
         foreign.Store(key_, bytes_);
         return ReadTestFile(fs::directory_iterator(temp_ / "elsewhere" / "compiled")->path());
       },
       "is damaged or was not written by this host"},
      {"a valid header, a garbage body and its SHA-256",
       [&](const fs::path&) {
         std::string body = header + "garbage that is no encoding";
         // Cut to 32 characters, the length of the HMAC, so that the entry is refused for the
         // value at its end and not for its size.
         std::string digest = Sha256Hex(body);
         return body + digest.substr(0, 32);
       },
       "is damaged or was not written by this host"},
      {"a valid header over another module's body",
       [&](const fs::path& others) {
         std::string theirs = ReadTestFile(others);
         // Skips "64:" and the 64 hex digits after it, 67 characters in all. What follows is the
         // other module's payload with its HMAC, which no longer fits once another header stands
         // in front.
         return header + theirs.substr(theirs.find("64:") + 67);
       },
       "is damaged or was not written by this host"},
      {"the format before the HMAC: the body's SHA-256, then the body",
       [&](const fs::path&) { return Sha256Hex(std::string_view("\x01\x02")) + "\x01\x02"; },
       "is damaged or was not written by this host"},
  };
  for (const auto& c : cases) {
    fs::remove_all(Folder());
    log_.Clear();
    CompiledScriptFolder folder(Folder());
    folder.Store(other, Bytes{9, 9});
    // Taken while the other module's entry is alone in the folder; the module's own file is then
    // found as the one that is not this.
    const fs::path others = OnlyFile();
    folder.Store(key_, bytes_);
    fs::path own;
    for (const auto& entry : fs::directory_iterator(Folder()))
      if (entry.path() != others) own = entry.path();
    WriteTestFile(own, c.entry(others));
    EXPECT_EQ(CompiledScriptFolder(Folder()).Find(key_), std::nullopt) << c.what;
    const std::vector<std::string> warnings = log_.Texts(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    EXPECT_EQ(warnings[0], "the compiled script " + own.string() + " of ui/launch.js " + c.warning +
                               "; the module is compiled again")
        << c.what;
    EXPECT_EQ(folder.Find(other), Bytes({9, 9})) << c.what << ": the other entry still serves its module";
  }
}

TEST_F(CompiledScriptFolderTest, TheSecretIsMadeOnceBesideTheFolderAndAReplacedOneVoidsTheEntries) {
  // A temporary object, gone after the store, so the lookup below has to read both the secret and
  // the entry from disk.
  CompiledScriptFolder(Folder()).Store(key_, bytes_);
  const fs::path secret = temp_ / "compiled.key";
  ASSERT_EQ(fs::file_size(secret), 32u);
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string made = ReadTestFile(secret);
  EXPECT_EQ(CompiledScriptFolder(Folder()).Find(key_), bytes_);
  EXPECT_EQ(ReadTestFile(secret), made) << "read, not made again";

  WriteTestFile(secret, "short");  // damaged: replaced, and what it signed is compiled again
  // A lookup is enough to replace a secret of the wrong size. The entry is untouched, but its HMAC
  // was made with the old secret.
  EXPECT_EQ(CompiledScriptFolder(Folder()).Find(key_), std::nullopt);
  EXPECT_EQ(fs::file_size(secret), 32u);
  EXPECT_NE(ReadTestFile(secret), made);
}

TEST_F(CompiledScriptFolderTest, TheFirstStoreOfARunRemovesEntriesUnusedForAMonth) {
  const js::CompiledKey used{key_.engine, "used.js", "1"}, unused{key_.engine, "unused.js", "2"},
      recent{key_.engine, "recent.js", "3"};
  // Stored first, while OnlyFile can still tell which file is the recent one.
  CompiledScriptFolder(Folder()).Store(recent, Bytes{3});
  const fs::path recentFile = OnlyFile();
  CompiledScriptFolder(Folder()).Store(used, Bytes{1});
  CompiledScriptFolder(Folder()).Store(unused, Bytes{2});
  WriteTestFile(Folder() / "left.part", "a store cut short");
  // Everything last used over a month ago, but the recent entry an hour ago.
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(Folder()))
    fs::last_write_time(entry.path(), entry.path() == recentFile
                                          ? now - std::chrono::hours(1)
                                          : now - CompiledScriptFolder::kUnusedFor - std::chrono::hours(1));

  // A new object, because the clean-up comes with the first store of a run. The lookup of used has
  // to come before that store: it renews the entry's time, without which the entry would go the
  // way of unused.
  CompiledScriptFolder folder(Folder());
  ASSERT_EQ(folder.Find(used), Bytes{1});  // read: marked as used
  folder.Store(key_, bytes_);
  EXPECT_EQ(folder.Find(used), Bytes{1});
  EXPECT_EQ(folder.Find(recent), Bytes{3});
  EXPECT_EQ(folder.Find(key_), bytes_);
  EXPECT_EQ(folder.Find(unused), std::nullopt);
  EXPECT_FALSE(fs::exists(Folder() / "left.part"));
}

// Entries of 1000 payload bytes, about 1100 on disk: a cap of 3500 holds three.
TEST_F(CompiledScriptFolderTest, StoresKeepTheFolderWithinItsCapByRemovingTheLeastRecentlyUsed) {
  // Header and HMAC add about 141 bytes to each payload: three entries take about 3423 bytes and
  // fit in 3500, a fourth would make about 4564.
  const Bytes payload(1000, 7);
  auto keyOf = [&](const char* file) { return js::CompiledKey{key_.engine, file, "exports.x = 1;"}; };
  auto folderBytes = [&] {
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(Folder())) total += entry.file_size();
    return total;
  };
  {
    CompiledScriptFolder folder(Folder(), 3500);
    for (const char* file : {"a.js", "b.js", "c.js"}) folder.Store(keyOf(file), payload);
    ASSERT_TRUE(folder.Find(keyOf("a.js")));  // a is now used after b and c
    folder.Store(keyOf("d.js"), payload);
    EXPECT_TRUE(folder.Find(keyOf("a.js")));
    EXPECT_FALSE(folder.Find(keyOf("b.js"))) << "the least recently used";
    EXPECT_TRUE(folder.Find(keyOf("c.js")));
    EXPECT_TRUE(folder.Find(keyOf("d.js")));
    EXPECT_LE(folderBytes(), 3500u);
  }
  // A later run knows earlier use by the files' times: c was used longest ago.
  const auto now = fs::file_time_type::clock::now();
  // Sets the files' times to one, two and four hours ago for a, d and c, because the lookups above
  // have renewed them. The files are told apart by the "4:a.js" in their headers, so the names
  // here must stay four characters long.
  int hour = 1;
  for (const char* file : {"a.js", "d.js", "c.js"}) {
    for (const auto& entry : fs::directory_iterator(Folder()))
      if (ReadTestFile(entry.path()).find(std::string("4:") + file) != std::string::npos)
        fs::last_write_time(entry.path(), now - std::chrono::hours(hour));
    hour *= 2;
  }
  CompiledScriptFolder folder(Folder(), 3500);
  folder.Store(keyOf("e.js"), payload);
  EXPECT_FALSE(folder.Find(keyOf("c.js")));
  for (const char* file : {"a.js", "d.js", "e.js"}) EXPECT_TRUE(folder.Find(keyOf(file))) << file;

  // One entry larger than the whole cap is not stored, and removes nothing.
  folder.Store(keyOf("huge.js"), Bytes(4000, 1));
  EXPECT_FALSE(folder.Find(keyOf("huge.js")));
  for (const char* file : {"a.js", "d.js", "e.js"}) EXPECT_TRUE(folder.Find(keyOf(file))) << file;
  EXPECT_TRUE(log_.Texts(engine::LogType::Warning).empty());
}

TEST_F(CompiledScriptFolderTest, AFolderThatCannotBeWrittenWarnsOnceAndStoresNothing) {
  // With a plain file at its path, the folder cannot be created.
  WriteTestFile(Folder(), "a file where the folder should be");
  CompiledScriptFolder folder(Folder());
  folder.Store(key_, bytes_);
  // A second failing store, under another key, adds no second warning; nor does the lookup after
  // it.
  folder.Store({key_.engine, "other.js", key_.source}, bytes_);
  EXPECT_EQ(folder.Find(key_), std::nullopt);
  const std::vector<std::string> warnings = log_.Texts(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("the compiled script cache cannot be written: ")) << warnings[0];
}

TEST_F(CompiledScriptFolderTest, LivesBesideTheContentCache) {
  assets::ContentSettings settings;
  settings.contentPath = temp_.Path();
  settings.cacheFolder = temp_ / "data" / "content";
  assets::ContentSystem::Install(std::make_unique<assets::ContentSystem>(std::move(settings)));
  EXPECT_EQ(CompiledScriptFolder::BesideContentCache(), temp_ / "data" / "compiled-scripts");
  // The installed ContentSystem is shared by the whole process and would otherwise still be there
  // for the next test.
  assets::ContentSystem::Uninstall();
}

}  // namespace
}  // namespace keelson::testing
