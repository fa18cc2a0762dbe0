// The asset table on its own: no threads, no files; the test plays the reader.
#include "platform/assets/asset_table.h"

#include <gtest/gtest.h>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

// Four fields separated by line breaks. The table's messages show the last two:
// Key("boat.template") appears as "boat.template as text".
std::string Key(const std::string& path, const std::string& type = "text") {
  return "bundle\nabc123\n" + path + "\n" + type;
}

std::shared_ptr<Asset> Text(const std::string& name) { return std::make_shared<TextAsset>(name, "x", name); }

// Every settlement a waiter saw.
struct Seen {
  std::vector<std::shared_ptr<Asset>> assets;
  std::vector<std::string> failures;
  // The returned function keeps a pointer to this Seen, which must therefore stay in place until
  // the table has answered.
  AssetTable::Waiter Waiter() {
    return [this](const std::shared_ptr<Asset>& asset, const std::exception_ptr& failure) {
      if (asset) assets.push_back(asset);
      if (failure) try {
          // An exception_ptr gives no access to its message, so it is thrown again to read the
          // text.
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          failures.push_back(e.what());
        }
    };
  }
};

AssetTable::Waiter Ignored() {
  return [](const std::shared_ptr<Asset>&, const std::exception_ptr&) {};
}

// Turns a ContentError into its text so that refusals and successes can be compared alike. An
// exception of another type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ContentError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(AssetTable, OneReadServesEveryWaiterAndEachHoldsAReference) {
  AssetTable table;
  Seen first, second, later;
  EXPECT_TRUE(table.Acquire(Key("a.txt"), first.Waiter()));    // the caller reads it
  EXPECT_FALSE(table.Acquire(Key("a.txt"), second.Waiter()));  // on its way already
  EXPECT_TRUE(first.assets.empty());
  EXPECT_EQ(table.LoadedCount(), 0u);

  auto asset = Text("a");
  table.Loaded(Key("a.txt"), asset, {});
  EXPECT_EQ(first.assets, std::vector{asset});
  EXPECT_EQ(second.assets, std::vector{asset});
  // The references come from the two waiters; the table adds none for itself.
  EXPECT_EQ(table.References(*asset), 2);

  EXPECT_FALSE(table.Acquire(Key("a.txt"), later.Waiter()));  // loaded: answered at once
  EXPECT_EQ(later.assets, std::vector{asset});
  EXPECT_EQ(table.References(*asset), 3);

  // The same path loaded as another type is another asset.
  EXPECT_TRUE(table.Acquire(Key("a.txt", "bytes"), Ignored()));

  table.Loaded(Key("unasked.txt"), Text("u"), {});  // no load waits for it: ignored
  // Only a.txt counts: the request for it as bytes is still waiting, and the unasked asset was
  // dropped.
  EXPECT_EQ(table.LoadedCount(), 1u);
}

TEST(AssetTable, AFailedReadTellsEveryWaiterAndLeavesNothing) {
  AssetTable table;
  Seen first, second;
  table.Acquire(Key("bad.txt"), first.Waiter());
  table.Acquire(Key("bad.txt"), second.Waiter());
  // Failing removes the pending entry as well as telling the waiters. If it stayed, the Acquire
  // below would return false and wait for a read that nobody performs.
  table.Failed(Key("bad.txt"), std::make_exception_ptr(ContentError("cannot read bad.txt")));
  EXPECT_EQ(first.failures, std::vector<std::string>{"cannot read bad.txt"});
  EXPECT_EQ(second.failures, std::vector<std::string>{"cannot read bad.txt"});
  EXPECT_EQ(table.LoadedCount(), 0u);
  EXPECT_TRUE(table.Acquire(Key("bad.txt"), Ignored()));  // the next request reads again
}

TEST(AssetTable, ReleasesCountDownAndTheLastGivesBackWhatTheAssetHolds) {
  AssetTable table;
  auto icon = Text("icon");
  auto prefab = Text("prefab");
  table.Acquire(Key("icon.png", "sprite"), Ignored());
  table.Loaded(Key("icon.png", "sprite"), icon, {});  // held by the template below
  table.Acquire(Key("boat.template"), Ignored());
  table.Acquire(Key("boat.template"), Ignored());
  // The last argument lists the keys whose references the new asset takes over. The icon's count
  // stays at 1, from its own Acquire, and does not grow with the two waiters for the template.
  table.Loaded(Key("boat.template"), prefab, {Key("icon.png", "sprite")});

  table.Release(*prefab);
  EXPECT_EQ(table.References(*prefab), 1);
  EXPECT_EQ(table.References(*icon), 1);
  // Releasing by key and by asset lower the same count: 2 to 1 above, 1 to 0 here.
  table.Release(Key("boat.template"));
  EXPECT_EQ(table.References(*prefab), 0);
  EXPECT_EQ(table.References(*icon), 0);  // went with the template
  EXPECT_EQ(table.LoadedCount(), 0u);

  // Both ways of releasing refuse once the count has run out. A key is named by path and type, an
  // asset by its own name.
  EXPECT_EQ(ErrorOf([&] { table.Release(Key("boat.template")); }),
            "released more than was loaded: boat.template as text");
  EXPECT_EQ(ErrorOf([&] { table.Release(*prefab); }),
            "released more than was loaded: the asset 'prefab' is not held");
}

TEST(AssetTable, ReleasingAListGivesBackEveryHeldKeyBeforeNamingTheFirstMissing) {
  AssetTable table;
  auto a = Text("a");
  auto b = Text("b");
  table.Acquire(Key("a.txt"), Ignored());
  table.Loaded(Key("a.txt"), a, {});
  table.Acquire(Key("b.txt"), Ignored());
  table.Loaded(Key("b.txt"), b, {});
  EXPECT_EQ(ErrorOf([&] {
              // The first key is missing, yet a.txt and b.txt further on must still be released.
              // The error is thrown only after the whole list has been handled, and it names
              // missing.txt, not gone.txt.
              table.Release({Key("missing.txt"), Key("a.txt"), Key("gone.txt"), Key("b.txt")});
            }),
            "released more than was loaded: missing.txt as text");
  EXPECT_EQ(table.LoadedCount(), 0u);
}

TEST(AssetTable, TemplatesWaitingOnEachOtherAreACycleNamedInOrder) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> waits;  // owner waits for key; the last is refused
    std::string error;
  };
  // The message starts at the refused owner and follows the waits until it is back there: with e
  // -> f and f -> g in place, adding g -> e reads g -> e -> f -> g. In the diamond, e reaches g by
  // two ways but nothing leads back to e, so it is accepted.
  const Case cases[] = {
      {"two", {{"b", "c"}, {"c", "b"}}, "templates refer to each other in a cycle: c -> b -> c"},
      {"itself", {{"d", "d"}}, "templates refer to each other in a cycle: d -> d"},
      {"three, through another load",
       {{"e", "f"}, {"f", "g"}, {"g", "e"}},
       "templates refer to each other in a cycle: g -> e -> f -> g"},
      {"a diamond is none", {{"e", "g"}, {"f", "g"}, {"e", "f"}}, "(no error)"},
  };
  for (const auto& c : cases) {
    AssetTable table;
    // Adds all waits but the last, which must be accepted; only the last is expected to close a
    // cycle.
    for (size_t i = 0; i + 1 < c.waits.size(); ++i)
      table.AddWait(Key(c.waits[i].first), Key(c.waits[i].second));
    const auto& last = c.waits.back();
    EXPECT_EQ(ErrorOf([&] { table.AddWait(Key(last.first), Key(last.second)); }), c.error) << c.what;
  }

  // A finished template waits for nothing, and a loaded asset is never waited for.
  AssetTable table;
  table.AddWait(Key("b"), Key("c"));
  // Without this, the next wait would close the cycle c -> b -> c and be refused, as in the first
  // case above.
  table.EndWaits(Key("b"));
  EXPECT_NO_THROW(table.AddWait(Key("c"), Key("b")));
  table.Acquire(Key("x"), Ignored());
  table.Loaded(Key("x"), Text("x"), {});
  // x is already loaded, so this wait does not make y waiting for x a cycle.
  table.AddWait(Key("x"), Key("y"));
  EXPECT_NO_THROW(table.AddWait(Key("y"), Key("x")));
}

}  // namespace
}  // namespace keelson::assets
