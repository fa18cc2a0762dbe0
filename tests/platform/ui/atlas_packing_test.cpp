// Packing a package's loose images into atlas pages.
#include "platform/ui/atlas_packing.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/ui/package_description.h"
#include "ui_test_support.h"

namespace keelson::ui {
namespace {

using testing::Bytes;

// An image whose every pixel tells where it is: (x, y, tag, 255).
engine::Image Tagged(int w, int h, uint8_t tag) {
  // Widened to size_t before multiplying, so the byte count is not worked out in int.
  engine::Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
      // Positions are kept in one byte and would repeat from 256 on; the images here are at most
      // 40 pixels a side.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = tag, p[3] = 255;
    }
  return image;
}

// Mixes three loose images with an atlas, an image already inside it and a component, so a test
// can tell what packing moves from what it must leave alone.
constexpr const char* kPackage = R"({"id": "pack0001", "name": "Pack", "items": [
  {"id": "img001", "type": "image", "name": "a", "file": "a.png", "scale9": [2, 2, 2, 2]},
  {"id": "img002", "type": "image", "name": "b", "file": "b.png"},
  {"id": "img003", "type": "image", "name": "c", "file": "c.png"},
  {"id": "atl000", "type": "atlas", "name": "old", "file": "old.png"},
  {"id": "img004", "type": "image", "name": "d", "atlas": "atl000", "rect": [0, 0, 4, 4]},
  {"id": "cmp001", "type": "component", "name": "Screen", "width": 10, "height": 10,
   "children": [{"name": "a", "type": "image", "src": "img001"}]}]})";

class UiAtlasPacking : public ::testing::Test {
 protected:
  ImageReader Reader() {
    return [this](const std::string& file) {
      // Counted before the lookup, so a request for a file that does not exist counts too.
      ++reads_[file];
      auto it = images_.find(file);
      // There is no "old.png" in the map, so opening the existing atlas's file would end here. The
      // text of this exception also has to turn up inside the packer's own error.
      if (it == images_.end()) throw std::runtime_error("no file " + file);
      return it->second;
    };
  }
  // The tags 1, 2 and 3 match the last digit of the ids img001 to img003, which is how a test
  // knows whose pixels it has found.
  std::map<std::string, engine::Image> images_{
      {"a.png", Tagged(20, 10, 1)}, {"b.png", Tagged(8, 30, 2)}, {"c.png", Tagged(16, 16, 3)}};
  std::map<std::string, int> reads_;
};

TEST_F(UiAtlasPacking, LooseImagesMoveIntoOnePageWithTheirPixelsAndBorders) {
  const PackedImages packed = PackImages(Bytes(kPackage), Reader(), "ui/pack_atlas");
  ASSERT_EQ(packed.pages.size(), 1u);
  EXPECT_EQ(packed.packedFiles, (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  const engine::Image& page = packed.pages[0].image;
  EXPECT_EQ(packed.pages[0].file, "ui/pack_atlas0.png");
  // The packed description is parsed again, so it has to be a valid package and not just contain
  // the right words.
  const PackageDescription d = ParsePackageDescription(Bytes(packed.description));
  const ItemDescription* atlas = d.FindByName("atlas0");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->file, "ui/pack_atlas0.png");
  EXPECT_EQ(atlas->id, "atl001");                // atl000 was taken
  EXPECT_EQ(d.Find("img004")->atlas, "atl000");  // already in an atlas: untouched
  ASSERT_TRUE(d.Find("img001")->scale9);         // everything else of an item stays
  std::vector<engine::Rect> placed;
  for (const char* id : {"img001", "img002", "img003"}) {
    const ItemDescription& item = *d.Find(id);
    EXPECT_EQ(item.atlas, atlas->id) << id;
    EXPECT_TRUE(item.file.empty()) << id;
    ASSERT_TRUE(item.rect) << id;
    const engine::Rect r = *item.rect;
    // The sixth character of the id is its last digit: "img002" gives 2, the tag of b.png.
    const uint8_t tag = uint8_t(id[5] - '0');
    auto pixel = [&](int x, int y) { return &page.rgba[(size_t(y) * page.width + x) * 4]; };
    // Corners inside, and the border repeats the edge.
    for (auto [x, y] : {std::pair{0, 0}, {int(r.width) - 1, int(r.height) - 1}}) {
      const uint8_t* p = pixel(int(r.x) + x, int(r.y) + y);
      EXPECT_EQ(p[0], x) << id;
      EXPECT_EQ(p[1], y) << id;
      EXPECT_EQ(p[2], tag) << id;
    }
    EXPECT_EQ(pixel(int(r.x) - 1, int(r.y) - 1)[2], tag) << id;
    // One step diagonally past the last corner. For the 20 pixel wide a.png the red value there
    // must be 19, that of its last column.
    EXPECT_EQ(pixel(int(r.x + r.width), int(r.y + r.height))[0], r.width - 1) << id;
    // With its border an image covers x - 1 up to x + width, so the 20 x 10 one takes 22 x 12. Two
    // images are apart when one ends before the other starts on either axis. Comparing with those
    // placed earlier checks each pair once.
    for (const auto& o : placed)  // borders included, no two overlap
      EXPECT_TRUE(r.x + r.width + 1 <= o.x - 1 || o.x + o.width + 1 <= r.x - 1 ||
                  r.y + r.height + 1 <= o.y - 1 || o.y + o.height + 1 <= r.y - 1)
          << id;
    placed.push_back(r);
  }
  // With borders the three take 264 + 320 + 324 = 908 pixels, so a page of 64 x 64 leaves ample
  // room and the limit merely catches wasteful pages.
  EXPECT_LE(page.width, 64);
  EXPECT_LE(page.height, 64);
  for (const auto& [file, n] : reads_) EXPECT_EQ(n, 1) << file;
}

TEST_F(UiAtlasPacking, WhatDoesNotFitGoesOnTheNextPage) {
  images_["e.png"] = Tagged(20, 20, 5);
  images_["f.png"] = Tagged(20, 20, 6);
  const PackedImages packed = PackImages(Bytes(R"({"id": "pack0003", "name": "Two", "items": [
    {"id": "img005", "type": "image", "name": "e", "file": "e.png"},
    {"id": "img006", "type": "image", "name": "f", "file": "f.png"}]})"),
                                         Reader(), "p", 30);  // 22 x 22 each with borders: one a page
  // Two images side by side or stacked would need 44 pixels, more than the 30 allowed. The test
  // stops here if there is no second page, since pages[1] is read below.
  ASSERT_EQ(packed.pages.size(), 2u);
  const PackageDescription d = ParsePackageDescription(Bytes(packed.description));
  EXPECT_NE(d.Find("img005")->atlas, d.Find("img006")->atlas);
  EXPECT_EQ(d.FindByName("atlas1")->file, "p1.png");
  // The page is cut down to what it holds, 20 pixels and two of border, instead of keeping the 30
  // allowed.
  EXPECT_EQ(packed.pages[1].image.width, 22);
}

TEST_F(UiAtlasPacking, ErrorsNameThePackageAndTheItem) {
  struct Case {
    std::string description;
    int maxSide;
    std::string error;
  };
  // Exactly as wide as the limit of 40 in its case, yet refused: with the border it needs 42.
  images_["big.png"] = Tagged(40, 4, 9);
  const Case cases[] = {
      {R"({"id": "pack0001", "name": "Pack", "items": [{"id": "img009", "type": "image", "name": "x", "file": "gone.png"}]})",
       kMaxAtlasSide,
       "UI package pack0001 (Pack): item img009: its image cannot be packed: no file gone.png"},
      {R"({"id": "pack0001", "name": "Pack", "items": [{"id": "img009", "type": "image", "name": "x", "file": "big.png"}]})",
       40,
       "UI package pack0001 (Pack): item img009: its image big.png is 40x4, larger than an atlas page (40 "
       "pixels a side)"},
      {R"({"id": "pack0001", "items": [}})", kMaxAtlasSide, "UI package description"},
  };
  // The last description is broken JSON, so no id or name can be read from it and its error speaks
  // of the description in general.
  for (const auto& c : cases) {
    try {
      PackImages(Bytes(c.description), Reader(), "p", c.maxSide);
      ADD_FAILURE() << c.error;
    } catch (const PackageError& e) {
      // Looks for a part of the message, so text around it may differ.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST_F(UiAtlasPacking, APackageWithoutLooseImagesIsLeftAsItIs) {
  const std::string text = R"({"id": "pack0002", "name": "None", "items": []})";
  const PackedImages packed = PackImages(Bytes(text), Reader(), "p");
  // Compared with the input character by character: with nothing to pack, the description must not
  // be written out anew with other spacing.
  EXPECT_EQ(packed.description, text);
  EXPECT_TRUE(packed.pages.empty());
  EXPECT_TRUE(reads_.empty());
}

}  // namespace
}  // namespace keelson::ui
