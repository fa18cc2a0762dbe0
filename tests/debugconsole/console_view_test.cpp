// The console on screen, by the regions its text covers and by its colours, not by glyph pixels: the
// overlay in the top right, the open console's backdrop, coloured page and command line; and the rich
// text's colour runs.
#include "debugconsole/console_view.h"

#include <gtest/gtest.h>

#include "console_fixture.h"
#include "platform/engine/camera.h"
#include "platform/engine/scene_object.h"
#include "platform/render/graphics.h"
#include "platform/render/headless_context.h"

namespace Bramble::Debuger {
namespace {

using ColorRun = keelson::engine::TextSpan;

struct Pixel {
  int r, g, b;
};

// The pixels that pass a test, and the box around them.
struct Region {
  int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  double meanY = 0;
};

class ConsoleView : public keelson::testing::ConsoleTest {
 protected:
  static constexpr int kWidth = 240, kHeight = 320;

  ConsoleView() {
    graphics_->Install(*engine_);
    InstallConsoleView(*engine_);
    auto& camera =
        keelson::engine::SceneObject::Create("game camera").AddComponent<keelson::engine::Camera>();
    camera.backgroundColor = {0, 0, 1, 1};
  }
  ~ConsoleView() override { engine_.reset(); }  // its systems refer to the graphics

  static keelson::render::HeadlessContext& Context() {
    static keelson::render::HeadlessContext context;
    return context;
  }

  void Draw(int frames = 1) {
    Frames(frames);
    pixels_ = graphics_->Renderer().ReadScreen();
  }
  Pixel At(int x, int y) const {
    const uint8_t* p = &pixels_[(size_t(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }
  template <class Test>
  Region Where(Test test) const {
    Region region;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (!test(At(x, y))) continue;
        ++region.count;
        region.meanY += y;
        region.left = std::min(region.left, x), region.right = std::max(region.right, x);
        region.top = std::min(region.top, y), region.bottom = std::max(region.bottom, y);
      }
    if (region.count) region.meanY /= region.count;
    return region;
  }
  int NotBackground() const {
    return Where([](Pixel p) { return p.r != 0 || p.g != 0 || p.b != 255; }).count;
  }

  std::unique_ptr<keelson::render::Graphics> graphics_ =
      std::make_unique<keelson::render::Graphics>(Context().GetGl(), kWidth, kHeight);
  std::vector<uint8_t> pixels_;
};

bool Bright(Pixel p) { return p.r > 160 && p.g > 160 && p.b > 160; }
bool Yellow(Pixel p) { return p.r > 160 && p.g > 140 && p.b < 90; }
bool Red(Pixel p) { return p.r > 160 && p.g < 60 && p.b < 90; }

TEST_F(ConsoleView, TheOverlaySitsInTheTopRightAndGoesWithFpsZero) {
  Console& console = TheConsole();
  Draw();
  EXPECT_EQ(NotBackground(), 0);  // closed and without an overlay nothing is drawn

  console.ProcessCmd("fps 2");
  Draw(40);  // past the first reading: the rate and three memory lines
  const std::string overlay = console.OverlayText();
  ASSERT_EQ(std::count(overlay.begin(), overlay.end(), '\n'), 3) << overlay;
  const Region text = Where(Bright);
  EXPECT_GT(text.count, 100);
  EXPECT_GT(text.left, kWidth / 4);                      // right-aligned lines
  EXPECT_GE(text.right, kWidth - 12);                    // up to the margin
  EXPECT_LT(text.top, 12);                               // from the top
  EXPECT_GT(text.bottom - text.top, 3 * kMinPixelSize);  // four lines
  EXPECT_LT(text.bottom, kHeight / 2);
  const Region touched = Where([](Pixel p) { return p.r != 0 || p.g != 0 || p.b != 255; });
  EXPECT_GT(touched.left, kWidth / 4);  // no backdrop while closed: the game shows around the text
  EXPECT_LT(touched.bottom, kHeight / 2);

  console.ProcessCmd("fps 0");
  Draw();
  EXPECT_EQ(NotBackground(), 0);
}

TEST_F(ConsoleView, AnOpenConsoleDimsTheGameAndShowsItsColouredPageAtTheBottom) {
  Console::SetIsOpen(true);
  Console::Clear();
  Console::LogWarning(std::string("warned"), "");
  Console::LogError(std::string("failed"), "");
  Draw();
  const Pixel corner = At(kWidth / 2, 2);  // no text there: the backdrop over the game's blue
  EXPECT_NEAR(corner.b, 255 / 4, 4);
  EXPECT_LE(corner.r + corner.g, 2);

  const Region yellow = Where(Yellow), red = Where(Red);
  EXPECT_GT(yellow.count, 30);
  EXPECT_GT(red.count, 30);
  EXPECT_GT(yellow.top, kHeight / 2);  // the newest lines sit at the bottom
  EXPECT_GT(red.meanY, yellow.meanY);  // the error came last
  EXPECT_LT(yellow.left, 12);

  // The command line and the page percentage share the last line, under the page.
  const Region bright = Where(Bright);
  EXPECT_GT(bright.top, red.bottom);
  EXPECT_LT(bright.left, 12);
  EXPECT_GE(bright.right, kWidth - 12);

  Console::SetIsOpen(false);
  Draw();
  EXPECT_EQ(NotBackground(), 0);
}

TEST(ConsoleRichText, ColourTagsBecomeRunsOfTheTextWithoutThem) {
  const keelson::engine::Color yellow{1, 235 / 255.f, 4 / 255.f, 1}, blue{99 / 255.f, 197 / 255.f, 1, 1},
      grey{128 / 255.f, 128 / 255.f, 128 / 255.f, 1};
  const struct {
    const char* rich;
    const char* text;
    std::vector<ColorRun> runs;
  } cases[] = {
      {"<color=#FFEB04>* w</color>\n", "* w\n", {{0, 3, yellow}}},
      {"<color=#63C5FF>*** e\n<i><color=#808080>f\n</color></i></color>",
       "*** e\nf\n",
       {{0, 6, blue}, {6, 8, grey}}},
      {"<color=#63C5FF>a<i>b</i>c</color>", "abc", {{0, 3, blue}}},  // italics keep the colour, one run
      {"<color=#FFEB04CC>a</color>", "a", {{0, 1, yellow}}},         // alpha is not shown
      {"a < b <b> <color=#XYZ> <color=#FFEB04", "a < b <b> <color=#XYZ> <color=#FFEB04", {}},
      {"</color>plain<i>x</i>", "plainx", {}},
  };
  for (const auto& c : cases) {
    const ColouredText coloured = RichTextToRuns(c.rich);
    EXPECT_EQ(coloured.text, c.text) << c.rich;
    ASSERT_EQ(coloured.runs.size(), c.runs.size()) << c.rich;
    for (size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(coloured.runs[i].begin, c.runs[i].begin) << c.rich;
      EXPECT_EQ(coloured.runs[i].end, c.runs[i].end) << c.rich;
      EXPECT_EQ(coloured.runs[i].color, c.runs[i].color) << c.rich;
    }
  }
  // A long text of unclosed '<' is all text.
  const std::string opens(100000, '<');
  EXPECT_EQ(RichTextToRuns(opens).text, opens);
}

}  // namespace
}  // namespace Bramble::Debuger
