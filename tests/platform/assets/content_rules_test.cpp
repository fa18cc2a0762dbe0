/*
 * Covers how a file's relative path becomes an asset entry with address, name, type, labels and
 * bundle. ApplyRules works on a parsed manifest and a path string, so its tests need no files; a
 * path that no rule matches gets the defaults. ContentManifest::Parse throws a ContentError for a
 * malformed manifest. ScanContentFolder brings both together on a real folder, reading its
 * content.json and returning the entries that remain.
 */
#include "platform/assets/content_rules.h"

#include <gtest/gtest.h>

#include "fixtures/test_files.h"
#include "platform/assets/content_error.h"
#include "support/temp_dir.h"

namespace keelson::assets {
namespace {

// Joins the labels with commas so a table can hold them as one string: UI and Atlas give
// "UI,Atlas", and no labels give an empty string.
std::string Labels(const AssetEntry& e) {
  std::string text;
  for (const auto& l : e.labels) text += (text.empty() ? "" : ",") + l;
  return text;
}

TEST(ContentRules, DefaultRules) {
  struct Case {
    const char* path;
    const char* address;
    const char* name;
    AssetType type;
    const char* labels;
    const char* bundle;
  };
  // The bundle comes from the top folder, with main.zip for files at the root and a space turned
  // into an underscore. JSON files below config get the address "Config_" plus the file name,
  // dropping subfolders: config/sub/ship.json becomes Config_ship.json, while data/item.json keeps
  // its path. Extensions match in either case, as Bell.WAV shows, but the address keeps its
  // spelling.
  const Case cases[] = {
      {"bundle.js", "bundle.js", "bundle", AssetType::Text, "JS", "main.zip"},
      {"scripts/ui/util.js", "scripts/ui/util.js", "util", AssetType::Text, "JS", "scripts.zip"},
      {"config/item.json", "Config_item.json", "item", AssetType::Text, "Config", "config.zip"},
      {"config/sub/ship.json", "Config_ship.json", "ship", AssetType::Text, "Config", "config.zip"},
      {"data/item.json", "data/item.json", "item", AssetType::Text, "", "data.zip"},
      {"config/notes.txt", "config/notes.txt", "notes", AssetType::Text, "", "config.zip"},
      {"ui/atlas0.png", "ui/atlas0.png", "atlas0", AssetType::Texture, "", "ui.zip"},
      {"sfx/Bell.WAV", "sfx/Bell.WAV", "Bell", AssetType::AudioClip, "", "sfx.zip"},
      {"scenes/Harbor.scene", "scenes/Harbor.scene", "Harbor", AssetType::Scene, "", "scenes.zip"},
      {"boats/sloop.template", "boats/sloop.template", "sloop", AssetType::ObjectTemplate, "", "boats.zip"},
      {"tables/items.bytes", "tables/items.bytes", "items", AssetType::Text, "", "tables.zip"},
      {"fonts/a.ttf", "fonts/a.ttf", "a", AssetType::Bytes, "", "fonts.zip"},
      {"my sprites/a.png", "my sprites/a.png", "a", AssetType::Texture, "", "my_sprites.zip"},
  };
  // Has no rules, so each path below falls through to the defaults.
  ContentManifest none;
  for (const auto& c : cases) {
    auto entry = ApplyRules(none, c.path);
    ASSERT_TRUE(entry) << c.path;
    EXPECT_EQ(entry->address, c.address) << c.path;
    EXPECT_EQ(entry->name, c.name) << c.path;
    EXPECT_EQ(entry->type, c.type) << c.path;
    EXPECT_EQ(Labels(*entry), c.labels) << c.path;
    EXPECT_EQ(entry->bundle, c.bundle) << c.path;
    EXPECT_EQ(entry->path, c.path);
  }
}

TEST(ContentRules, FirstMatchingManifestRuleDecidesAndOthersFallBack) {
  // The order of the rules matters. A PNG below ui matches both of the first two, and the first
  // one takes it; the exclusion then catches whatever else lies there. Swapped, it would drop the
  // sprites too.
  ContentManifest manifest = ContentManifest::Parse(R"({"rules": [
      {"glob": "ui/**/*.png", "address": "{stem}", "labels": ["UI", "Atlas"], "type": "sprite", "bundle": "art"},
      {"glob": "ui/**", "exclude": true},
      {"glob": "levels/*.json", "address": "level/{name}", "labels": ["Level"]}
    ]})",
                                                    "content.json");
  auto sprite = ApplyRules(manifest, "ui/icons/boat.png");
  ASSERT_TRUE(sprite);
  // {stem} is the file name without folder and extension, so ui/icons/boat.png gives "boat".
  // {name} in the third rule keeps the extension: "level/one.json".
  EXPECT_EQ(sprite->address, "boat");
  EXPECT_EQ(sprite->type, AssetType::Sprite);
  EXPECT_EQ(Labels(*sprite), "UI,Atlas");
  EXPECT_EQ(sprite->bundle, "art.zip");

  // An excluded file yields no entry, which is how ApplyRules tells it from one that merely
  // matched no rule.
  EXPECT_FALSE(ApplyRules(manifest, "ui/notes.txt"));

  auto level = ApplyRules(manifest, "levels/one.json");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->address, "level/one.json");
  EXPECT_EQ(level->type, AssetType::Text);  // no "type": the extension's
  EXPECT_EQ(level->bundle, "levels.zip");

  auto script = ApplyRules(manifest, "main.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(Labels(*script), "JS");
}

TEST(ContentRules, ManifestErrorsNameTheRule) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Rules are counted from 0, so the bad type in the second rule is reported as rule 1. A
  // misspelled field such as "tipe" is an error, not something to skip silently.
  const Case cases[] = {
      {"[1,", "content.json: is not valid JSON"},
      {R"({"rule": []})", "content.json: needs an object with an array \"rules\""},
      {R"({"rules": [{"address": "x"}]})", "content.json: rule 0 needs a string \"glob\""},
      {R"({"rules": [{"glob": "a", "tipe": "text"}]})",
       "content.json: rule 0 has the unknown field \"tipe\""},
      {R"({"rules": [{"glob": "*"}, {"glob": "a", "type": "movie"}]})",
       "content.json: rule 1: \"type\" must be one of"},
      {R"({"rules": [{"glob": "../secret/*"}]})",
       "content.json: rule 0: the glob '../secret/*' contains '..'"},
      {R"({"rules": [{"glob": "/etc/*"}]})", "content.json: rule 0: the glob '/etc/*' is absolute"},
      {R"({"rules": [{"glob": "a", "bundle": "../b"}]})", "content.json: rule 0: \"bundle\" must be a name"},
      {R"({"rules": [{"glob": "a", "labels": "JS"}]})", "content.json: rule 0: \"labels\" must be an array"},
  };
  for (const auto& c : cases) {
    try {
      ContentManifest::Parse(c.json, "content.json");
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const ContentError& e) {
      // rfind with position 0 matches at the start or not at all, so the message may go on after
      // the expected text, for instance with a parser's details.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(ContentRules, ScanSkipsHiddenFilesAndTheManifestAndRefusesEscapes) {
  testing::TempDir temp;
  auto root = temp / "src";
  testing::WriteTestFile(temp / "src/bundle.js", "1");
  testing::WriteTestFile(temp / "src/config/item.json", "{}");
  testing::WriteTestFile(temp / "src/.git/config", "x");
  testing::WriteTestFile(temp / "src/.hidden.js", "x");
  testing::WriteTestFile(temp / "src/content.json", R"({"rules": [{"glob": "skip/**", "exclude": true}]})");
  testing::WriteTestFile(temp / "src/skip/a.txt", "x");
  // Six files are written and two remain: the hidden file and the hidden folder are skipped,
  // content.json is read but not listed, and its rule excludes skip/a.txt. The indexes below rely
  // on bundle.js coming before config.
  auto entries = ScanContentFolder(root);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, "bundle.js");
  EXPECT_EQ(entries[1].address, "Config_item.json");

  testing::WriteTestFile(temp / "outside.txt", "secret");
  // Added after the first scan because one link that leaves the folder makes the whole scan throw,
  // not just that entry.
  std::filesystem::create_symlink(temp / "outside.txt", root / "leak.txt");
  try {
    ScanContentFolder(root);
    FAIL() << "an escaping link was scanned";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("content file 'leak.txt' reaches outside"), std::string::npos)
        << e.what();
  }
  // A missing folder is an error, not an empty list.
  EXPECT_THROW(ScanContentFolder(temp / "missing"), ContentError);
}

}  // namespace
}  // namespace keelson::assets
