/*
 * Builds content from a small source folder and checks the result from both sides: that it
 * verifies and reads back unchanged, and that each kind of damage is named. BuildContent packs
 * each top-level folder into its own zip, puts loose files into main.zip, and writes the catalog
 * with its signature and hash next to the bundles. VerifyBuiltContent returns a list of problems,
 * empty when all is well, whereas building and reading report trouble by throwing ContentError.
 */
#include "platform/assets/content_builder.h"

#include <gtest/gtest.h>

#include "fixtures/test_files.h"
#include "platform/assets/bundle.h"
#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/sha256.h"
#include "platform/assets/signed_catalog.h"
#include "support/temp_dir.h"

namespace keelson::assets {
namespace {

namespace fs = std::filesystem;

class ContentBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteTestFile(temp / "src/bundle.js", "require('util')");
    testing::WriteTestFile(temp / "src/scripts/util.js", "export const x = 1;");
    testing::WriteTestFile(temp / "src/config/item.json", R"({"sword": 3})");
    testing::WriteTestFile(temp / "src/docs/readme.txt", "hello");
  }
  // Looks for part of a message in any of the problems, since one kind of damage can cause
  // several.
  bool Contains(const std::vector<std::string>& problems, const std::string& text) {
    for (const auto& p : problems)
      if (p.find(text) != std::string::npos) return true;
    return false;
  }
  testing::TempDir temp;
  SigningKey key = SigningKey::Generate();
  // Built from key, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  VerifyKey trusted = VerifyKey::FromPem(key.PublicPem(), "test");
};

TEST_F(ContentBuilderTest, BuiltContentVerifiesAndReadsBack) {
  Catalog catalog = BuildContent(temp / "src", temp / "out", key, {"demo"});
  EXPECT_EQ(catalog.id, "demo");
  EXPECT_EQ(catalog.assets.size(), 4u);
  EXPECT_EQ(catalog.bundles.size(), 4u);  // config, docs, main, scripts
  EXPECT_TRUE(VerifyBuiltContent(temp / "out", trusted).empty());

  SignedCatalog stored = SignedCatalog::ReadFolder(temp / "out");
  EXPECT_EQ(stored.catalog.ToJson(), catalog.ToJson());
  // The hash covers the catalog's JSON exactly as stored, so writing the same data in another
  // layout would change it.
  EXPECT_EQ(TrimLine(Sha256Hex(stored.json)), stored.Hash());
  for (const auto& asset : catalog.assets) {
    // Reads every asset through its bundle and compares it with the source file. The entry name in
    // the zip is the path relative to the source folder, which is why asset.path serves for both.
    BundleReader reader(temp / "out/bundles" / asset.bundle);
    auto bytes = reader.Read(asset.path);
    // Binary mode keeps line ends as they are on Windows, where text mode would change them and
    // spoil the comparison.
    std::ifstream in(temp / "src" / asset.path, std::ios::binary);
    std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), original) << asset.path;
  }
}

TEST_F(ContentBuilderTest, RebuildKeepsUnchangedBundleHashesAndDropsStaleBundles) {
  Catalog first = BuildContent(temp / "src", temp / "out", key);
  // One file changes, one disappears and the config folder is left alone, so the second build
  // shows all three outcomes.
  testing::WriteTestFile(temp / "src/scripts/util.js", "export const x = 2;");
  fs::remove(temp / "src/docs/readme.txt");
  Catalog second = BuildContent(temp / "src", temp / "out", key);

  auto hashOf = [](const Catalog& c, const char* name) { return c.FindBundle(name)->sha256; };
  // Equal hashes need equal bytes, so nothing that differs between two builds, such as the time,
  // may get into an unchanged zip.
  EXPECT_EQ(hashOf(first, "config.zip"), hashOf(second, "config.zip"));
  EXPECT_NE(hashOf(first, "scripts.zip"), hashOf(second, "scripts.zip"));
  EXPECT_FALSE(second.FindBundle("docs.zip"));
  // The first build left this file in the same output folder, so the second has to delete it as
  // well as leave it out of the catalog.
  EXPECT_FALSE(fs::exists(temp / "out/bundles/docs.zip"));
  EXPECT_TRUE(VerifyBuiltContent(temp / "out", trusted).empty());
}

TEST_F(ContentBuilderTest, VerifyNamesEveryDamage) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* problem;
  };
  // "not a zip" is 9 characters long, hence the size in the message. The edited name keeps its 10
  // characters and changes only their case, so the catalog still parses and the signature has to
  // give the edit away. The foreign signature is properly formed but made with another key over
  // another text.
  const Case cases[] = {
      {"tampered bundle", [&] { testing::WriteTestFile(temp / "out/bundles/config.zip", "not a zip"); },
       "bundle config.zip has 9 bytes"},
      {"missing bundle", [&] { fs::remove(temp / "out/bundles/scripts.zip"); },
       "bundle scripts.zip is missing"},
      {"edited catalog",
       [&] {
         std::string json = ReadWholeFile(temp / "out/catalog.json");
         json.replace(json.find("readme.txt"), 10, "README.txt");
         testing::WriteTestFile(temp / "out/catalog.json", json);
       },
       "the catalog signature does not verify"},
      {"foreign signature",
       [&] { testing::WriteTestFile(temp / "out/catalog.sig", SigningKey::Generate().SignHex("x")); },
       "the catalog signature does not verify"},
      {"stale hash", [&] { testing::WriteTestFile(temp / "out/catalog.hash", std::string(64, '0')); },
       "catalog.hash does not match"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh build, so the damage of one cannot show up in the next.
    fs::remove_all(temp / "out");
    BuildContent(temp / "src", temp / "out", key);
    c.damage();
    auto problems = VerifyBuiltContent(temp / "out", trusted);
    EXPECT_TRUE(Contains(problems, c.problem))
        << c.what << ": " << (problems.empty() ? "no problem" : problems[0]);
  }
}

TEST_F(ContentBuilderTest, ABundleTheHostWouldRefuseIsNotBuilt) {
  // 32 MiB of zeros packs into some 32 KiB: more than that bundle may inflate to.
  testing::WriteTestFile(temp / "src/sound/silence.wav", std::string(size_t{32} << 20, '\0'));
  try {
    BuildContent(temp / "src", temp / "out", key);
    FAIL() << "the bundle was built";
  } catch (const ContentError& e) {
    // Only the beginning is compared; the reader's own reason follows it.
    EXPECT_EQ(std::string(e.what()).rfind("bundle sound.zip is beyond what the host reads: bundle ", 0), 0u)
        << e.what();
  }
  // A refused bundle must not be left behind in the output folder.
  EXPECT_FALSE(fs::exists(temp / "out/bundles/sound.zip"));
}

TEST_F(ContentBuilderTest, RefusesUnsafeOutputFolders) {
  testing::WriteTestFile(temp / "busy/notes.txt", "mine");
  EXPECT_THROW(BuildContent(temp / "src", temp / "busy", key), ContentError);
  // The snapshot lists name, size and content, so this shows that the refused build neither
  // changed the folder nor added to it.
  EXPECT_EQ(testing::Snapshot(temp / "busy"), "notes.txt=4:mine\n");
  // Output inside the source folder would be picked up as content by the next build.
  EXPECT_THROW(BuildContent(temp / "src", temp / "src/out", key), ContentError);
  // The id may not contain path parts; the last case has no source folder at all.
  EXPECT_THROW(BuildContent(temp / "src", temp / "out", key, {"../evil"}), ContentError);
  EXPECT_THROW(BuildContent(temp / "nothing", temp / "out", key), ContentError);
}

TEST(Bundle, ReadingAMissingEntryOrANonArchiveIsNamed) {
  testing::TempDir temp;
  auto file = testing::WriteTestFile(temp / "a.txt", "abc");
  // The entry name is given separately from the file on disk, so a.txt is stored as dir/a.txt.
  WriteBundle(temp / "b.zip", {{"dir/a.txt", file}});
  BundleReader reader(temp / "b.zip");
  EXPECT_TRUE(reader.Contains("dir/a.txt"));
  try {
    reader.Read("dir/b.txt");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("has no entry 'dir/b.txt'"), std::string::npos);
  }
  // Starts with PK as a real zip does, so looking at the first two bytes would not be enough. The
  // constructor itself must throw, before anything is read.
  testing::WriteTestFile(temp / "fake.zip", "PK not really");
  EXPECT_THROW(BundleReader(temp / "fake.zip"), ContentError);
}

}  // namespace
}  // namespace keelson::assets
