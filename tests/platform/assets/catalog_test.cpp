/*
 * Checks that Catalog::Parse accepts what ToJson writes and refuses everything malformed or
 * oversized with a ContentError that begins with the source name given by the caller. Most cases
 * start from one small valid catalog, change one thing, write it out with ToJson and parse it
 * again. ToJson writes damaged catalogs without complaint, so the refusal comes from Parse.
 */
#include "platform/assets/catalog.h"

#include <gtest/gtest.h>

#include "platform/assets/content_error.h"
#include "support/numbered.h"

namespace keelson::assets {
namespace {

// A SHA-256 in hex has 64 digits, so this passes the format check without belonging to any real
// bundle.
const std::string kSha(64, 'a');

// The valid starting point. The asset's bundle has to match a listed bundle, or each case would be
// refused for that instead of for its own damage.
Catalog Sample() {
  Catalog c;
  c.id = "main";
  c.builtAt = 1700000000;
  c.bundles = {{"scripts.zip", 120, kSha}};
  c.assets = {{"bundle.js", "bundle", AssetType::Text, {"JS"}, "scripts.zip", "bundle.js"}};
  return c;
}

TEST(Catalog, RoundTrip) {
  Catalog parsed = Catalog::Parse(Sample().ToJson(), "test");
  EXPECT_EQ(parsed.id, "main");
  EXPECT_EQ(parsed.builtAt, 1700000000);
  ASSERT_EQ(parsed.bundles.size(), 1u);
  EXPECT_EQ(parsed.bundles[0].size, 120u);
  ASSERT_EQ(parsed.assets.size(), 1u);
  EXPECT_EQ(parsed.assets[0].labels, std::vector<std::string>{"JS"});
  EXPECT_EQ(parsed.assets[0].type, AssetType::Text);
  // Comparing the whole JSON also covers the fields not checked one by one above.
  EXPECT_EQ(parsed.ToJson(), Sample().ToJson());
}

TEST(Catalog, MalformedCatalogsAreRefusedWithTheFieldNamed) {
  struct Case {
    const char* what;
    std::function<void(Catalog&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"unsafe id", [](Catalog& c) { c.id = "../x"; }, "catalog id '../x' is not a safe name"},
      {"unsafe bundle",
       [](Catalog& c) {
         // Both places are renamed together, so the asset still points to a listed bundle and the
         // unsafe name is the only thing left to refuse.
         c.bundles[0].name = "../../etc/x";
         c.assets[0].bundle = "../../etc/x";
       },
       "bundle name '../../etc/x' is not a safe file name"},
      {"bad hash", [](Catalog& c) { c.bundles[0].sha256 = "abc"; },
       "bundle 'scripts.zip' has a malformed sha256"},
      {"unlisted bundle", [](Catalog& c) { c.assets[0].bundle = "other.zip"; },
       "names the unlisted bundle 'other.zip'"},
      {"escaping path", [](Catalog& c) { c.assets[0].path = "../x.js"; }, "has a path that contains '..'"},
      {"twice", [](Catalog& c) { c.bundles.push_back(c.bundles[0]); },
       "bundle 'scripts.zip' is listed twice"},
  };
  for (const auto& c : cases) {
    Catalog catalog = Sample();
    c.damage(catalog);
    try {
      Catalog::Parse(catalog.ToJson(), "remote catalog");
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      // A search limited to position 0 finds the text only at the start, so this checks the
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("remote catalog: ", 0), 0u) << e.what();
    }
  }
  // Among these are a list at the top level, another format number, a number as the id and an
  // object where the bundles should be a list. All must end in ContentError, so errors of the JSON
  // reader itself may not escape.
  for (const char* text : {"", "[]", "{\"format\": 2}", "{\"format\": 1, \"id\": 5}",
                           "{\"format\": 1, \"id\": \"a\", "
                           "\"builtAt\": 1, \"bundles\": {}}"})
    EXPECT_THROW(Catalog::Parse(text, "x"), ContentError) << text;
}

// A sample with `bundles` bundles of `size` bytes each, besides its own.
Catalog WithBundles(size_t bundles, uint64_t size) {
  Catalog c = Sample();
  for (size_t i = 0; i < bundles; ++i) {
    c.bundles.push_back({keelson::testing::Numbered("b", static_cast<long long>(i)) + ".zip", size, kSha});
  }
  return c;
}

TEST(Catalog, HostileCatalogsAreRefusedWithOneClearError) {
  struct Case {
    const char* what;
    std::function<std::string()> json;
    size_t maxEntries;
    std::string error;
  };
  // 2^63 - 5 is 9223372036854775803. The 1100 bundles each have the largest size allowed for one,
  // so only their sum, limited to 2^50 bytes, can be refused. WithBundles(100'000) adds to the
  // sample's own bundle, which gives the 100001 in the message.
  const Case cases[] = {
      {"a size near 2^63", [] { return WithBundles(1, (uint64_t{1} << 63) - 5).ToJson(); }, 100'000,
       "c: bundle 'b0.zip' has the impossible size 9223372036854775803"},
      {"sizes whose sum overflows", [] { return WithBundles(1100, Catalog::kMaxBundleSize).ToJson(); },
       100'000, "c: the bundles' sizes add up to more than 1125899906842624 bytes"},
      {"more bundles than allowed", [] { return WithBundles(100'000, 1).ToJson(); }, 100'000,
       "c: lists 100001 bundles, more than the 100000 allowed"},
      {"more assets than the setting allows",
       [] {
         // Eleven assets against a limit of 10 passed by the caller, while the other cases pass
         // 100'000.
         Catalog c = Sample();
         c.assets.resize(11, c.assets[0]);
         return c.ToJson();
       },
       10, "c: lists 11 assets, more than the 10 allowed"},
      {"nested deep", [] { return std::string(100'000, '[') + std::string(100'000, ']'); }, 100'000,
       "c: is nested deeper than 16 levels"},
      {"a NUL in the id",
       [] {
         Catalog c = Sample();
         // The length is given because a string built from the literal alone would end at the NUL
         // and hold just "ma", a safe name. The message shows the byte as \x00.
         c.id = std::string("ma\0in", 5);
         return c.ToJson();
       },
       100'000, "c: catalog id 'ma\\x00in' is not a safe name"},
  };
  for (const auto& c : cases) {
    try {
      Catalog::Parse(c.json(), "c", c.maxEntries);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.what;
    }
  }
}

TEST(Catalog, TheLargestAllowedCatalogIsIndexedByBundleName) {
  // With the sample's own bundle this makes exactly 100,000, one fewer than the refused case
  // above. Numbering starts at 0, so b99998.zip is the last one.
  Catalog parsed = Catalog::Parse(WithBundles(99'999, 1).ToJson(), "c");
  // ASSERT stops the test here, since the next line dereferences the pointer.
  ASSERT_NE(parsed.FindBundle("b99998.zip"), nullptr);
  EXPECT_EQ(parsed.FindBundle("b99998.zip")->name, "b99998.zip");
  EXPECT_EQ(parsed.FindBundle("missing.zip"), nullptr);
}

}  // namespace
}  // namespace keelson::assets
