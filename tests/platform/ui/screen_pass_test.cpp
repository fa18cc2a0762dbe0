// The UI drawn through the renderer on a 64 x 64 screen: nine slices, clipping by scissor, alpha,
// texts with colour spans, and how many draws a screen costs.
#include "platform/render/screen_pass.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/render/render_fixture.h"
#include "platform/ui/package.h"
#include "platform/ui/scroll_pane.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_stage.h"
#include "platform/ui/widgets.h"
#include "support/numbered.h"
#include "ui_test_support.h"

namespace keelson::ui {
namespace {

using keelson::testing::ImageTexture;
using testing::Bytes;

// A size x size texture: a frame `border` pixels wide of one colour around a centre of another.
std::shared_ptr<ImageTexture> Framed(int size, int border, uint32_t frame, uint32_t centre) {
  // The cast widens the product before the multiplications, so they run in size_t rather than int.
  // The vector starts zeroed and the loop below overwrites all of it.
  std::vector<uint8_t> rgba(size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // With size 12 and border 4, columns and rows 0 to 3 and 8 to 11 take the frame colour,
      // which leaves a 4 x 4 centre at 4 to 7.
      const bool edge = x < border || y < border || x >= size - border || y >= size - border;
      const uint32_t c = edge ? frame : centre;
      uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
      // Colours are packed with red in the top byte and alpha in the lowest: 0xd04040ff is stored
      // as d0, 40, 40, ff. The pixel checks below unpack in the same order.
      p[0] = c >> 24, p[1] = (c >> 16) & 255, p[2] = (c >> 8) & 255, p[3] = c & 255;
    }
  return std::make_shared<ImageTexture>(size, size, std::move(rgba));
}

// One atlas of 16 x 16: the top-left 12 x 12 a framed panel, the rest of the top rows green, the
// bottom rows yellow.
std::shared_ptr<ImageTexture> Atlas() {
  // The border of 4 has to agree with the panel's "scale9" in kPackage, or the slices would cut
  // through the frame.
  auto panel = Framed(12, 4, 0xd04040ff, 0x3050d0ff);
  std::vector<uint8_t> rgba(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &rgba[(size_t(y) * 16 + x) * 4];
      if (x < 12 && y < 12) {
        // The two images have different row lengths, so each index uses its own: texel (5, 2) is
        // read at 2 * 12 + 5 = 29 and written at 2 * 16 + 5 = 37, both times 4 bytes.
        std::copy_n(&panel->Pixels()[(size_t(y) * 12 + x) * 4], 4, p);
      } else {
        // Above row 12 only columns 12 to 15 get here, so they become green; from row 12 down the
        // full width is yellow.
        const uint32_t c = y < 12 ? 0x30c030ff : 0xe0e020ff;
        p[0] = c >> 24, p[1] = (c >> 16) & 255, p[2] = (c >> 8) & 255, p[3] = c & 255;
      }
    }
  return std::make_shared<ImageTexture>(16, 16, std::move(rgba));
}

// The rects (x, y, width, height) repeat the layout painted by Atlas() and must change with it.
// The three images name the same atlas, so they share a texture, and the draw counts below depend
// on that.
constexpr const char* kPackage = R"({"id": "draw0001", "name": "Draw", "items": [
  {"id": "atl000", "type": "atlas", "name": "atlas0", "file": "atlas0.png"},
  {"id": "panel0", "type": "image", "name": "panel", "atlas": "atl000", "rect": [0, 0, 12, 12],
   "scale9": [4, 4, 4, 4]},
  {"id": "green0", "type": "image", "name": "green", "atlas": "atl000", "rect": [12, 0, 4, 12]},
  {"id": "yellow", "type": "image", "name": "yellow", "atlas": "atl000", "rect": [0, 12, 16, 4]}]})";

// Sets up a stage, a pass and a package for each test. The builders add children in call order,
// which is also the order in which they are drawn, so a later call lies on top.
class UiScreen : public keelson::testing::RenderTest {
 public:  // the cases' builders reach these
  UiScreen() {
    stage_ = &UiStage::AddTo(*engine_);
    // The pass belongs to the layer that shows this stage, so the stage has to exist first. Tests
    // read the pass's counters after Draw().
    pass_ = &graphics_->LayerPass(AddUiLayer(*engine_, *stage_));
    // Design size and screen size are equal, which makes one root unit one pixel; the coordinates
    // in most tests can therefore be read as pixels.
    Root().SetContentScale(kSize, kSize, kSize, kSize);
    AddCamera();
    // The registry is reached through a static accessor and outlives a single test, so it is
    // emptied before the package is added and again in the destructor.
    PackageRegistry::Main().RemoveAll();
    package_ = PackageRegistry::Main().AddPackage(
        Bytes(kPackage), "",
        [atlas = Atlas()](const std::string&, const std::string&, ResourceType, PackageItem& item) {
          // The callback captured the atlas by value, so it holds a reference to the texture for
          // as long as the callback itself is kept. The image is built once, when the callback is
          // created.
          item.AttachTexture(atlas, DestroyMethod::Normal);
        });
  }
  ~UiScreen() override { PackageRegistry::Main().RemoveAll(); }

  ui::Root& Root() { return stage_->GetRoot(); }

  std::shared_ptr<Image> AddImage(Component& parent, const char* item, float x, float y, float w, float h) {
    auto image = std::make_shared<Image>();
    // The lookup takes the item's "id", not its "name": "panel0", not "panel". The image is given
    // shared ownership of the item.
    image->SetItem(package_->Item(item)->shared_from_this());
    image->SetPosition(x, y);
    image->SetSize(w, h);
    parent.AddChild(image);
    return image;
  }

  std::shared_ptr<Component> AddPane(float x, float y, float w, float h) {
    auto pane = std::make_shared<Component>();
    pane->SetPosition(x, y);
    pane->SetSize(w, h);
    pane->EnableScrolling();
    Root().AddChild(pane);
    return pane;
  }

  std::shared_ptr<TextField> AddText(Component& parent, const std::string& text, float x, float y,
                                     float size) {
    auto field = std::make_shared<TextField>();
    field->SetPosition(x, y);
    // The box is 60 wide whatever the text, and one and a half font sizes tall: 24 for size 16, 12
    // for size 8. The overlap cases below count on these heights.
    field->SetSize(60, size * 1.5f);
    field->SetFontSize(size);
    field->SetText(text);
    parent.AddChild(field);
    return field;
  }

  // Both pointers are borrowed from the engine's side; only the package is held by the fixture.
  UiStage* stage_;
  render::ScreenPass* pass_;
  std::shared_ptr<Package> package_;
};

// A panel stretched by nine slices, a half-transparent bar over it, and a scroll pane whose rows
// (and a rotated square) are cut at its edges.
TEST_F(UiScreen, NineSlicesClippingAndAlphaMatchTheGolden) {
  // The source is 12 x 12 with borders of 4, so nine slices keep the corners at 4 x 4 and stretch
  // the middle to 52 x 20.
  AddImage(Root(), "panel0", 2, 2, 60, 28);
  AddImage(Root(), "yellow", 10, 12, 44, 8)->SetAlpha(0.5f);
  auto pane = AddPane(4, 34, 56, 26);
  // Four rows of 10 make 40 units in a pane 26 tall. Scrolled by 5, the first row loses its upper
  // half and the last shows a single unit, so both edges cut something.
  for (int i = 0; i < 4; ++i) AddImage(*pane, i % 2 ? "yellow" : "green0", 0, i * 10.0f, 56, 10);
  auto square = AddImage(*pane, "panel0", 40, -6, 16, 16);
  // Turned by 45 degrees, the 16-unit square spans about 22.6 units across its diagonal, so its
  // slanted sides meet the pane's straight edge. This checks that clipping follows the pane and
  // not the image's own axes.
  square->SetPivot(0.5f, 0.5f);
  square->SetRotation(45);
  pane->GetScrollPane()->SetPos(0, 5);
  ExpectGolden("ui_nine_slice_clip", Draw());
}

// Texts are measured by the region they cover, not by glyph pixels.
TEST_F(UiScreen, TextDrawsItsColourSpansInsideItsBoxAndItsClip) {
  AddText(Root(), "[color=#ff0000]MM[/color]MM", 2, 2, 16);
  auto pane = AddPane(0, 40, 64, 8);
  AddText(*pane, "MMMM", 2, 0, 16);  // taller than the pane: cut at its bottom
  const auto pixels = Draw();
  int red = 0, white = 0, below = 0, cut = 0;
  // Both bounds start at the far end from where they are headed, so the first matching pixel
  // replaces them.
  int redRight = 0, whiteLeft = kSize;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint32_t p = PixelAt(pixels, x, y);
      const int r = p >> 24, g = (p >> 16) & 255;
      if (y < 30) {
        // Green tells the spans apart, since red is high in both. Blended edge pixels with green
        // from 64 to 128 count for neither. The comma keeps the bound's update under the same
        // condition as the count.
        if (r > 128 && g < 64) ++red, redRight = std::max(redRight, x);
        if (r > 128 && g > 128) ++white, whiteLeft = std::min(whiteLeft, x);
      } else if (y < 40) {
        // Rows 30 to 39 lie under the first text's box, which ends at 26, and above the pane. The
        // threshold is low so that faint pixels count too. Rows 40 to 47 are the pane's own and
        // are not examined.
        below += r > 32;
      } else if (y >= 48) {
        cut += r > 32;
      }
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(white, 20);
  EXPECT_LT(redRight, whiteLeft);  // the red span comes first
  EXPECT_EQ(below, 0);
  EXPECT_EQ(cut, 0);
}

// Each case builds a small scene and states how many draws it may cost. An element can join an
// earlier draw of the same texture and clip only if it overlaps nothing drawn in between.
TEST_F(UiScreen, DrawsAreRunsOfTextureAndClip) {
  struct Case {
    const char* name;
    std::function<void(UiScreen&)> build;
    size_t draws;
  };
  const Case cases[] = {
      {"one atlas unclipped: one draw",
       [](UiScreen& t) {
         for (int i = 0; i < 10; ++i) t.AddImage(t.Root(), i % 2 ? "yellow" : "panel0", i * 5.0f, 0, 5, 5);
       },
       1},
      {"a text between images that it does not overlap: the images are one draw",
       [](UiScreen& t) {
         // The images cover rows 0 to 5 and 30 to 35, the text's box rows 10 to 25. The second
         // image can therefore move ahead of the text without a visible change.
         t.AddImage(t.Root(), "green0", 0, 0, 5, 5);
         t.AddText(t.Root(), "A", 0, 10, 10);
         t.AddImage(t.Root(), "green0", 0, 30, 5, 5);
       },
       2},
      {"a text under an image drawn after it keeps the order: three",
       [](UiScreen& t) {
         t.AddImage(t.Root(), "green0", 0, 0, 5, 5);
         t.AddText(t.Root(), "A", 0, 10, 10);
         // This image covers rows 8 to 28 and so the whole height of the text's box; joining the
         // first image's draw would put it under the text.
         t.AddImage(t.Root(), "green0", 0, 8, 40, 20);
       },
       3},
      {"rows of a text and an icon: one draw of each",
       [](UiScreen& t) {
         // Text i starts at row i * 10, while the icon before it ends at i * 10 - 2, so the text
         // can join the first text draw without passing an icon it touches. The icons follow in
         // the second draw.
         for (int i = 0; i < 6; ++i) {
           t.AddText(t.Root(), "A", 0, i * 10.0f, 8);
           t.AddImage(t.Root(), "green0", 30, i * 10.0f, 8, 8);
         }
       },
       2},
      {"texts next to each other share the glyph atlas",
       [](UiScreen& t) {
         for (int i = 0; i < 5; ++i) t.AddText(t.Root(), keelson::testing::Numbered("A", i), 0, i * 10.0f, 8);
       },
       1},
      {"a clip starts a draw, its rows share it",
       [](UiScreen& t) {
         t.AddImage(t.Root(), "green0", 0, 0, 5, 5);
         auto pane = t.AddPane(0, 10, 64, 30);
         // The rows use the same atlas as the image outside, so the clip alone accounts for the
         // second draw. Six rows of 5 fill the pane's 30 exactly.
         for (int i = 0; i < 6; ++i) t.AddImage(*pane, "yellow", 0, i * 5.0f, 64, 5);
       },
       2},
      {"nothing visible: nothing drawn", [](UiScreen&) {}, 0},
  };
  for (const auto& c : cases) {
    // The cases share one fixture, so the previous scene has to go before the next is built.
    Root().RemoveChildren();
    c.build(*this);
    Draw();
    EXPECT_EQ(pass_->Draws(), c.draws) << c.name;
    // The pass's own count is compared with what the renderer reports having executed, so a
    // miscount in either one shows.
    EXPECT_EQ(graphics_->Renderer().LastFrame().quadCommandDraws, static_cast<int>(c.draws)) << c.name;
  }
}

// Draws are merged only where that cannot change the picture: what is drawn over a text hides it.
TEST_F(UiScreen, AnImageOverATextHidesItThoughTheImagesAroundShareADraw) {
  // This image touches neither of the others. It offers the last image an earlier draw to join,
  // which would put that image beneath the text.
  AddImage(Root(), "green0", 0, 40, 4, 4);
  AddText(Root(), "MMMM", 2, 2, 16);
  AddImage(Root(), "green0", 0, 0, 64, 30);
  const auto pixels = Draw();
  EXPECT_EQ(pass_->Draws(), 3u);
  int white = 0;  // the text's (the image has next to no blue, even where filtering blends its edges)
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < kSize; ++x) white += ((PixelAt(pixels, x, y) >> 8) & 255) > 100;
  EXPECT_EQ(white, 0);
}

// The covered region's edges, by the text's pixels.
struct Covered {
  // The bounds start inverted, so the first bright pixel sets all four.
  int left = 64, right = -1, top = 64, bottom = -1;
};
// Only the red byte is looked at, so the scene must hold nothing but light text on the black
// background.
Covered CoveredBy(const std::vector<uint8_t>& pixels) {
  Covered c;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (pixels[(size_t(y) * 64 + x) * 4] > 128)
        c.left = std::min(c.left, x), c.right = std::max(c.right, x), c.top = std::min(c.top, y),
        c.bottom = std::max(c.bottom, y);
  return c;
}

TEST_F(UiScreen, TextSitsInItsBoxAsAligned) {
  struct Case {
    TextAlign align;
    VerticalAlign vertical;
    bool (*fits)(const Covered&);
  };
  // The box is (4, 4) to (60, 60); "MM" at 12 pixels is about 22 wide and 9 tall.
  const Case cases[] = {
      {TextAlign::Left, VerticalAlign::Top, [](const Covered& c) { return c.left <= 6 && c.top <= 10; }},
      {TextAlign::Center, VerticalAlign::Middle,
       [](const Covered& c) {
         // The sum of two opposite edges is twice their middle, and the box's middle is 32, hence
         // 64. A span of 21 to 42 gives 63 and fits. The tolerances amount to 1.5 pixels across
         // and 3 down.
         return std::abs((c.left + c.right) - 64) <= 3 && std::abs((c.top + c.bottom) - 64) <= 6;
       }},
      {TextAlign::Right, VerticalAlign::Bottom,
       [](const Covered& c) { return c.right >= 56 && c.bottom >= 54; }},
  };
  for (const auto& c : cases) {
    Root().RemoveChildren();
    auto text = AddText(Root(), "MM", 4, 4, 12);
    // Replaces the 60 x 18 box from AddText, leaving room on all sides for the alignment to show.
    text->SetSize(56, 56);
    text->SetAlign(c.align);
    text->SetVerticalAlign(c.vertical);
    const Covered covered = CoveredBy(Draw());
    EXPECT_TRUE(c.fits(covered)) << int(c.align) << ": " << covered.left << "," << covered.top << " to "
                                 << covered.right << "," << covered.bottom;
  }
}

// The renderer's quad commands that the pass records: pixels from the top left, cut at the scissor.
TEST_F(UiScreen, QuadCommandsDrawInTargetPixelsInsideTheirScissorAndRefuseBrokenQuads) {
  Draw();  // the camera's black
  std::shared_ptr<const engine::Texture> red = ImageTexture::Solid(4, 0xff0000ffu);
  const engine::Color white{1, 1, 1, 1};
  engine::CommandBuffer commands("test");
  // The quad is 64 x 32, but its scissor starts at (8, 4) and is 16 x 8, so only columns 8 to 23
  // and rows 4 to 11 may change.
  commands.Draw({red,
                 {{{0, 0, 0}, {0, 0}, white},
                  {{64, 0, 0}, {1, 0}, white},
                  {{64, 32, 0}, {1, 1}, white},
                  {{0, 32, 0}, {0, 1}, white}},
                 engine::PixelRect{8, 4, 16, 8}});
  graphics_->Renderer().ExecuteOnScreen(commands);
  const auto pixels = graphics_->Renderer().ReadScreen();
  // The first two checks are opposite corners just inside the scissor; the next two are one pixel
  // past its right edge (8 + 16 = 24) and its bottom edge (4 + 8 = 12).
  EXPECT_EQ(PixelAt(pixels, 8, 4), 0xff0000ffu);
  EXPECT_EQ(PixelAt(pixels, 23, 11), 0xff0000ffu);
  EXPECT_EQ(PixelAt(pixels, 24, 11), 0x000000ffu);
  EXPECT_EQ(PixelAt(pixels, 8, 12), 0x000000ffu);
  EXPECT_EQ(PixelAt(pixels, 30, 40), 0x000000ffu);  // below the quad
  engine::CommandBuffer broken("broken");
  // Quads take four vertices each, so six make one and a half. Two separate triangles would also
  // have six, and they must not be accepted.
  broken.Draw({red, std::vector<engine::QuadVertex>(6), std::nullopt});
  try {
    graphics_->Renderer().ExecuteOnScreen(broken);
    ADD_FAILURE() << "six vertices were drawn as quads";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "a quad command's vertices are not whole quads");
  }
}

TEST_F(UiScreen, ContentScaleDrawsRootUnitsAsScreenPixels) {
  Root().SetContentScale(32, 32, kSize, kSize);  // two pixels a unit
  AddImage(Root(), "green0", 4, 4, 8, 8);
  const auto pixels = Draw();
  // Units 4 to 12 become pixels 8 to 24. The inner samples stay a little away from the edges,
  // where filtering could blend in neighbouring texels.
  EXPECT_EQ(PixelAt(pixels, 13, 13), 0x30c030ffu);
  EXPECT_EQ(PixelAt(pixels, 22, 22), 0x30c030ffu);
  EXPECT_EQ(PixelAt(pixels, 25, 25), 0x000000ffu);
  EXPECT_EQ(PixelAt(pixels, 7, 7), 0x000000ffu);
}

TEST_F(UiScreen, LayoutsAreKeptWhileDrawnAndDroppedWhenNot) {
  auto text = AddText(Root(), "kept", 0, 0, 10);
  Draw();
  Draw();
  // Two draws of an unchanged text leave one layout, not one for each draw.
  EXPECT_EQ(pass_->CachedLayouts(), 1u);
  text->SetText("changed");
  Draw();
  EXPECT_EQ(pass_->CachedLayouts(), 1u);  // the old text's layout went
  // A hidden text is not drawn, so the next Draw() has to let its layout go although the field
  // itself still exists.
  text->SetVisible(false);
  Draw();
  EXPECT_EQ(pass_->CachedLayouts(), 0u);
}

}  // namespace
}  // namespace keelson::ui
