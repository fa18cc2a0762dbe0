/*
 * Checks how a UI package goes from JSON text to registered items and textures. Parsing comes
 * first and must reject bad, too deep or too large descriptions with an error that says where the
 * problem is. A registry then owns the parsed packages and asks a loader for a resource when an
 * item needs it. The loader used here only notes each request and keeps the item, so a test
 * decides when a texture arrives, even after its package has been removed. The later tests follow
 * that texture back to its release.
 */
#include "platform/ui/package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine_log.h"
#include "ui_test_support.h"

namespace keelson::ui {
namespace {

using testing::BlankTexture;
using testing::Bytes;

// Parsing accepts this text although img002 reaches x 2 + 4 = 6 on an atlas that is later given a
// texture of 4x4. The size is unknown until the texture arrives, so that check belongs to the
// texture tests. Both images share atl000, and the list builds its rows from cmp002.
const char* kGood = R"({"id": "pk000001", "name": "Main", "items": [
  {"id": "cmp001", "type": "component", "name": "Screen", "width": 640, "height": 1386,
   "controllers": [{"name": "state", "pages": ["a", "b"]}],
   "children": [{"name": "logo", "type": "image", "src": "img001"},
                {"name": "row", "type": "component", "src": "cmp002"},
                {"name": "list", "type": "list", "item": "cmp002"}]},
  {"id": "cmp002", "type": "component", "name": "Row", "children": [{"name": "t", "type": "text"}]},
  {"id": "img001", "type": "image", "name": "logo", "atlas": "atl000", "rect": [0, 0, 4, 4]},
  {"id": "img002", "type": "image", "name": "wide", "atlas": "atl000", "rect": [2, 0, 4, 4]},
  {"id": "atl000", "type": "atlas", "name": "atlas0", "file": "atlas0.png"},
  {"id": "snd001", "type": "sound", "name": "click", "file": "sounds/click.wav"}]})";

// One bad description per row, and the error it must give.
TEST(UiPackageDescription, BadInputIsRefusedWithAnErrorNamingPackageAndItem) {
  // The errors narrow down from package to item to child, and the package name joins the id once
  // it has been read. The rows cover syntax, then ids and types, then references between items.
  // Nesting counts through a list's row item as well as through a direct child, and 1e300 is valid
  // JSON but too large for a float.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"id": "pk000001", "name": "Main", "items": [)", "UI package description: is not valid JSON"},
      {R"([1, 2])", "UI package: the description is not a JSON object"},
      {R"({"id": "short", "name": "Main", "items": []})",
       "UI package: the package id \"short\" is not 8 letters or digits"},
      {R"({"id": "pk000001", "items": []})", "UI package pk000001: \"name\" is missing"},
      {R"({"id": "pk000001", "name": "Main", "items": {}})",
       "UI package pk000001 (Main): \"items\" is not an array"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "x1", "type": "image", "name": "a"}]})",
       "UI package pk000001 (Main): the item id \"x1\" is not 6 letters or digits"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "abc123", "type": "movie", "name": "a"}]})",
       "UI package pk000001 (Main): item abc123: the type \"movie\" is none of component, image, atlas, "
       "font, sound"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "abc123", "type": "sound", "name": 5}]})",
       "UI package pk000001 (Main): item abc123: \"name\" is not a string"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "abc123", "type": "sound", "name": "s", "file": "a"},
          {"id": "abc123", "type": "sound", "name": "t", "file": "b"}]})",
       "UI package pk000001 (Main): item abc123: the item id is used twice"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "c",
          "children": [{"name": "ok", "type": "button", "src": "zzzzzz"}]}]})",
       "UI package pk000001 (Main): item cmp001: child ok: refers to the missing item zzzzzz"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "c",
          "children": [{"name": "pic", "type": "image", "src": "snd001"}]},
          {"id": "snd001", "type": "sound", "name": "s", "file": "s.wav"}]})",
       "UI package pk000001 (Main): item cmp001: child pic: refers to the sound item snd001 where an image "
       "item "
       "belongs"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "a",
          "children": [{"name": "b", "type": "component", "src": "cmp002"}]},
          {"id": "cmp002", "type": "component", "name": "b", "children": [{"name": "a", "type": "component",
          "src": "cmp001"}]}]})",
       "UI package pk000001 (Main): item cmp001: the component nests itself"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "a",
          "children": [{"name": "l", "type": "list", "item": "cmp001"}]}]})",
       "UI package pk000001 (Main): item cmp001: the component nests itself"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "a",
          "children": [{"name": "g", "type": "text", "gears": [{"controller": "nope", "pages": {}}]}]}]})",
       "UI package pk000001 (Main): item cmp001: child g: a gear names the missing controller nope"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "a",
          "children": [{"name": "t", "type": "text", "color": "red"}]}]})",
       "UI package pk000001 (Main): item cmp001: child t: \"color\" is not a colour #rrggbb or #rrggbbaa"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "a",
          "children": [{"name": "t", "type": "text", "align": "middle"}]}]})",
       "UI package pk000001 (Main): item cmp001: child t: \"align\" is none of left, center, right"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "a",
          "children": [{"name": "t", "type": "input", "verticalAlign": 2}]}]})",
       "UI package pk000001 (Main): item cmp001: child t: \"verticalAlign\" is none of top, middle, bottom"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "img001", "type": "image", "name": "i",
          "atlas": "img001", "rect": [0, 0, 1, 1]}]})",
       "UI package pk000001 (Main): item img001: the atlas img001 is not an atlas item"},
      {R"({"id": "pk000001", "name": "Main", "items": [{"id": "cmp001", "type": "component", "name": "a",
          "children": [{"name": "t", "type": "text", "x": 1e300}]}]})",
       "UI package pk000001 (Main): item cmp001: child t: \"x\" is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParsePackageDescription(Bytes(c.text));
      // This failure is not fatal, so the remaining rows still run when one bad description is
      // accepted.
      ADD_FAILURE() << "accepted";
    } catch (const PackageError& e) {
      // Only the beginning is compared, which leaves room for further detail after it, such as the
      // place of a JSON syntax error. The full message is printed on a mismatch.
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.error).size()), c.error) << e.what();
    }
  }
}

TEST(UiPackageDescription, DepthAndSizeLimits) {
  // The brackets are balanced, so the text is valid JSON and only the depth limit can refuse it.
  std::string deep = R"({"id": "pk000001", "name": "Main", "items": [)" + std::string(100, '[') +
                     std::string(100, ']') + "]}";
  EXPECT_THROW(
      try { ParsePackageDescription(Bytes(deep)); } catch (const PackageError& e) {
        EXPECT_NE(std::string(e.what()).find("is nested deeper than 64 levels"), std::string::npos);
        // The message is checked inside the statement, and the exception is then thrown on so that
        // EXPECT_THROW can see its type.
        throw;
      },
      PackageError);
  // A chain of 20 components, each holding the next, is deeper than components may nest.
  std::string chain = R"({"id": "pk000001", "name": "Main", "items": [)";
  for (int i = 0; i < 20; ++i) {
    char id[8], next[8];
    // One letter and five digits give the six characters an item id needs, and the buffer of 8 has
    // room for the terminator.
    snprintf(id, sizeof id, "c%05d", i);
    snprintf(next, sizeof next, "c%05d", i + 1);
    chain +=
        std::string(i ? "," : "") + R"({"id": ")" + id + R"(", "type": "component", "name": ")" + id + "\"" +
        (i < 19 ? std::string(R"(, "children": [{"type": "component", "src": ")") + next + "\"}]" : "") + "}";
  }
  chain += "]}";
  EXPECT_THROW(ParsePackageDescription(Bytes(chain)), PackageError);
  // Ten components of ten copies of the next: 10^10 objects, refused before anything is built.
  std::string wide = R"({"id": "pk000001", "name": "Main", "items": [)";
  for (int i = 0; i < 10; ++i) {
    char id[8], next[8];
    snprintf(id, sizeof id, "w%05d", i);
    snprintf(next, sizeof next, "w%05d", i + 1);
    // Objects are counted as one for the component plus the counts of its children. From the
    // innermost outwards that is 1, 11, 111, 1111, 11111 and then 111111, which passes 20000
    // halfway up although the text itself is short.
    wide +=
        std::string(i ? "," : "") + R"({"id": ")" + id + R"(", "type": "component", "name": ")" + id + "\"";
    if (i < 9) {
      wide += R"(, "children": [)";
      for (int k = 0; k < 10; ++k)
        wide += std::string(k ? "," : "") + R"({"type": "component", "src": ")" + next + "\"}";
      wide += "]";
    }
    wide += "}";
  }
  wide += "]}";
  try {
    ParsePackageDescription(Bytes(wide));
    ADD_FAILURE() << "accepted";
  } catch (const PackageError& e) {
    // The message is checked because other limits throw the same type; it shows that the object
    // count refused this package and not the nesting depth.
    EXPECT_NE(std::string(e.what()).find("builds more than 20000 objects"), std::string::npos) << e.what();
  }
}

TEST(UiPackageDescription, AddressesAndTheGoodPackage) {
  auto d = ParsePackageDescription(Bytes(kGood));
  EXPECT_EQ(d.items.size(), 6u);
  // The row child counts as 2, itself and its text. The list counts as 1: the component for its
  // rows is not included, since the description does not say how many there will be.
  EXPECT_EQ(d.Find("cmp001")->expandedObjects, 5u);  // itself, 3 children, the row's child
  auto a = ParseUiAddress("ui://ynb47g4jpyg64t");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->packageId, "ynb47g4j");
  EXPECT_EQ(a->itemId, "pyg64t");
  // Each address breaks one rule: an item id one character short, a single slash with the total
  // length still right, a slash within the item id, and no scheme.
  for (const char* bad :
       {"ui://ynb47g4jpyg64", "ui:/ynb47g4jpyg64tt", "ui://ynb47g4jpyg6/t", "ynb47g4jpyg64t"})
    EXPECT_FALSE(ParseUiAddress(bad)) << bad;
}

// The strings are copied, because the loader receives them as references and the tests read them
// after it has returned.
struct Request {
  std::string name, extension;
  ResourceType type;
  std::string item;
};

class UiPackageRegistry : public ::testing::Test {
 protected:
  // The loader attaches nothing, so requests stay outstanding until a test answers them through
  // pending_. It captures the fixture by pointer and must not be called after the fixture is gone.
  ResourceLoader Recorder() {
    return [this](const std::string& name, const std::string& ext, ResourceType type, PackageItem& item) {
      requests_.push_back({name, ext, type, item.Id()});
      // Sharing ownership keeps the item usable after its package has been removed and released,
      // which the late arrival test needs.
      pending_.push_back(item.shared_from_this());
    };
  }
  std::vector<Request> requests_;
  // Filled together with requests_, so the same index in both refers to one request.
  std::vector<std::shared_ptr<PackageItem>> pending_;
  // A registry of its own keeps these tests away from the process-wide one. As the last member it
  // is destroyed first, while the vectors its loaders write to still exist.
  PackageRegistry registry_;
};

TEST_F(UiPackageRegistry, LoaderIsAskedOncePerRequestWithPrefixAndExtension) {
  auto package = registry_.AddPackage(Bytes(kGood), "ui/", Recorder());
  // An image has no file of its own. Asking for its texture sends a request for its atlas, which
  // is why the recorded item is atl000 and not img001.
  PackageItem* image = package->Item("img001");
  EXPECT_EQ(image->Texture(), nullptr);
  EXPECT_EQ(image->Texture(), nullptr);  // still outstanding: no second request
  package->Item("snd001")->Load();
  ASSERT_EQ(requests_.size(), 2u);
  // The name is the prefix plus the file without its extension, and folders are kept:
  // "sounds/click.wav" becomes "ui/sounds/click".
  EXPECT_EQ(requests_[0].name, "ui/atlas0");
  EXPECT_EQ(requests_[0].extension, ".png");
  EXPECT_EQ(requests_[0].type, ResourceType::Texture);
  EXPECT_EQ(requests_[0].item, "atl000");
  EXPECT_EQ(requests_[1].name, "ui/sounds/click");
  EXPECT_EQ(requests_[1].type, ResourceType::Sound);
  auto texture = std::make_shared<BlankTexture>();
  // The texture is attached to the atlas item, and the image then hands out that same texture
  // without asking the loader again.
  pending_[0]->AttachTexture(texture, DestroyMethod::Custom);
  EXPECT_EQ(image->Texture(), texture);
  EXPECT_EQ(registry_.ItemByAddress("ui://pk000001img001"), image);
  EXPECT_EQ(registry_.ItemByAddress("ui://pk000001zzzzzz"), nullptr);
}

// An atlas rect past its atlas would sample another item's pixels: refused, said once, not drawn.
TEST_F(UiPackageRegistry, AnImageWhoseRectLiesOutsideItsAtlasIsRefusedByName) {
  std::vector<std::string> errors;
  // Errors are gathered from the engine log, since a refused image shows up to its caller only as
  // a null texture.
  const auto token = engine::EngineLog::MessageReceived().Subscribe([&](const engine::LogMessage& m) {
    if (m.type == engine::LogType::Error) errors.push_back(m.message);
  });
  auto package = registry_.AddPackage(Bytes(kGood), "ui/", Recorder());
  package->Item("img001")->Texture();
  pending_[0]->AttachTexture(std::make_shared<BlankTexture>(), DestroyMethod::Normal);  // 4x4
  // img001 fills the 4x4 texture exactly, so a rect that ends on the edge still counts as inside.
  EXPECT_NE(package->Item("img001")->Texture(), nullptr);
  EXPECT_EQ(package->Item("img002")->Texture(), nullptr);
  // Asking again gives null again but must not log again; the single expected message below
  // depends on that.
  EXPECT_EQ(package->Item("img002")->Texture(), nullptr);
  // The listener refers to the local vector, so it has to be removed before this test returns.
  engine::EngineLog::MessageReceived().Unsubscribe(token);
  EXPECT_EQ(errors, std::vector<std::string>{"UI: the image img002 (wide) of package Main: its rect 2,0,4,4 lies "
                                             "outside its texture of 4x4; it is not drawn"});
}

TEST_F(UiPackageRegistry, ARegisteredPackageStaysWhenItsIdOrNameComesAgain) {
  auto first = registry_.AddPackage(Bytes(kGood), "", Recorder());
  std::string sameName = kGood;
  // Only the id is replaced, which leaves a package with a new id and the old name. The first
  // round repeats both, so the two rounds show that either match is enough for a refusal.
  sameName.replace(sameName.find("pk000001"), 8, "pk000002");
  for (const std::string& text : {std::string(kGood), sameName}) {
    try {
      registry_.AddPackage(Bytes(text), "", Recorder());
      ADD_FAILURE() << "registered twice";
    } catch (const PackageError& e) {
      EXPECT_NE(std::string(e.what()).find("is registered already; the first one stays"), std::string::npos);
    }
  }
  EXPECT_EQ(registry_.Count(), 1u);
  EXPECT_EQ(registry_.ByName("Main"), first);
}

// Each texture goes back exactly once: normal ones dropped (when the switch is on), custom ones
// through the chain, late arrivals at once.
TEST_F(UiPackageRegistry, TexturesGoBackByTheirDestroyMethodExactlyOnce) {
  // A custom texture goes through the release handler whatever the switch says. The switch matters
  // only for normal ones: when it is off, the removed package holds its texture until the last
  // pointer to the package goes.
  struct Case {
    DestroyMethod method;
    bool unloadOnRemove;
    bool textureKeptByPackage;
    int customReleases;
  } cases[] = {{DestroyMethod::Normal, true, false, 0},
               {DestroyMethod::Normal, false, true, 0},
               {DestroyMethod::Custom, true, false, 1},
               {DestroyMethod::Custom, false, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method) * 2 + c.unloadOnRemove);
    // A new registry per row, in place of the fixture's, so that handlers and the switch do not
    // carry over.
    PackageRegistry registry;
    int released = 0;
    registry.SetCustomDestroy("content", [&](std::shared_ptr<const engine::Texture>) { ++released; });
    // Setting a handler again under the same key replaces the first one. If both stayed, a custom
    // texture would be counted twice.
    registry.SetCustomDestroy("content", [&](std::shared_ptr<const engine::Texture>) { ++released; });
    EXPECT_EQ(registry.CustomDestroyCount(), 1u);
    registry.SetUnloadContentOnRemove(c.unloadOnRemove);
    auto package = registry.AddPackage(Bytes(kGood), "", Recorder());
    auto texture = std::make_shared<BlankTexture>();
    // The weak pointer watches without owning. The strong one is moved into the item, so expiry
    // shows that the package side has let go.
    std::weak_ptr<BlankTexture> watch = texture;
    package->Item("atl000")->AttachTexture(std::move(texture), c.method);
    EXPECT_TRUE(registry.RemovePackage("Main"));
    // The second removal finds nothing and returns false, and it must not release the texture
    // again.
    EXPECT_FALSE(registry.RemovePackage("Main"));
    EXPECT_EQ(!watch.expired(), c.textureKeptByPackage);
    EXPECT_EQ(released, c.customReleases);
    package.reset();
    EXPECT_TRUE(watch.expired());
    // The package object goes away after its removal already returned the texture, so the count
    // may not rise a second time.
    EXPECT_EQ(released, c.customReleases);
    pending_.clear();
  }
}

TEST_F(UiPackageRegistry, ATextureArrivingAfterRemovalIsGivenBackAtOnce) {
  int released = 0;
  registry_.SetCustomDestroy("content", [&](std::shared_ptr<const engine::Texture>) { ++released; });
  auto package = registry_.AddPackage(Bytes(kGood), "", Recorder());
  package->Item("img001")->Texture();
  // The image's request is now waiting for an answer, and pending_ holds the atlas item that will
  // receive it.
  ASSERT_EQ(pending_.size(), 1u);
  // Removal works by id here and by name in the test above.
  registry_.RemovePackage("pk000001");
  package.reset();  // the package is gone, the loader still holds the item
  // No package is left to take the texture in, so attaching it must call the custom handler at
  // once, and the item must not keep it.
  pending_[0]->AttachTexture(std::make_shared<BlankTexture>(), DestroyMethod::Custom);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(pending_[0]->HasTexture());
}

}  // namespace
}  // namespace keelson::ui
