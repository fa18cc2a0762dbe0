#pragma once
// The console on screen, drawn with the renderer's text over the game in the render phase: the
// overlay's frame rate and memory lines in the top right corner, and while the console is open a dark
// backdrop with its page (the newest lines at the bottom, older ones running off the top), the
// command line being typed and the page percentage. Text is 14 pixels scaled like the overlay, and no
// smaller than kMinPixelSize, so a low-density screen still reads it; the rich text's colour tags
// become colour runs. With neither to show nothing is drawn. Layouts are kept until their text
// changes; the glyphs' quads are made every frame (the atlas may have grown). Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "debugconsole/message.h"
#include "platform/render/text_layout.h"

namespace keelson::engine {
class Engine;
}
namespace keelson::render {
class Graphics;
}

namespace Bramble::Debuger {

inline constexpr int kMinPixelSize = 12;

// Draws over what the systems installed before it drew: install it after the screen's and the UI's.
void InstallConsoleView(keelson::engine::Engine& engine, keelson::render::Graphics& graphics);

struct ColouredText {
  std::string text;
  std::vector<keelson::render::ColorRun> runs;
};

// The text without its tags, and a run for every piece inside a colour tag (italics keep the colour
// around them).
ColouredText RichTextToRuns(std::string_view rich);

}  // namespace Bramble::Debuger
