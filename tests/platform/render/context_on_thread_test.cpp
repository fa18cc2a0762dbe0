// The headless context made on a thread of its own and taken by the thread that draws, and a
// renderer over one whose making failed: its frames are drawn without pixels, and asking for the
// renderer says what is missing.
#include "platform/render/context_on_thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/screen.h"
#include "platform/render/graphics.h"
#include "render_fixture.h"

namespace keelson::testing {
namespace {

TEST(HeadlessContextOnThread, IsMadeOnItsThreadAndDrawnOnByTheThreadThatTakesIt) {
  {
    render::HeadlessContextOnThread pending;
    render::Graphics graphics(pending, 8, 8);
    EXPECT_GE(graphics.MaxTextureSize().get(), 2048);
    render::GlRenderer& renderer = graphics.Renderer();
    EXPECT_TRUE(pending.Ready());
    EXPECT_EQ(renderer.MaxTextureSize(), graphics.MaxTextureSize().get());
    const render::Gl& gl = renderer.GetGl();
    gl.BindFramebuffer(GL_FRAMEBUFFER, renderer.ScreenFramebuffer());
    gl.ClearColor(1, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    const auto pixels = renderer.ReadScreen();
    ASSERT_EQ(pixels.size(), 8u * 8 * 4);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  }
  SharedContext().MakeCurrent();  // the other tests of this process draw on theirs
}

TEST(HeadlessContextOnThread, AFailedContextsFramesAreDrawnWithoutPixelsAndItIsNamedWhenTheRendererIsAskedFor) {
  render::HeadlessContextOnThread pending({.eglLibrary = "libEGL-not-here.so.1"});
  render::Graphics graphics(pending, 8, 8);
  engine::Screen::Set(8, 8, 96);
  auto engine = std::make_unique<engine::Engine>();
  graphics.Install(*engine);
  for (int frame = 0; frame < 3; ++frame) engine->Step(1.0 / 60);
  EXPECT_EQ(graphics.FramesDrawn(), 3);
  EXPECT_FALSE(graphics.FrameRenderer().DrawsPixels());
  EXPECT_THROW(graphics.MaxTextureSize().get(), render::GraphicsUnavailable);
  for (int ask = 0; ask < 2; ++ask) {
    try {
      graphics.Renderer();
      ADD_FAILURE() << "a renderer without its library";
    } catch (const render::GraphicsUnavailable& e) {
      EXPECT_STREQ(e.what(),
                   "headless drawing needs libEGL-not-here.so.1, which cannot be loaded: install the Debian "
                   "package libegl1 (with libegl-mesa0 and libgl1-mesa-dri)");
    }
  }
  engine.reset();  // before the graphics its systems refer to
}

}  // namespace
}  // namespace keelson::testing
