#pragma once
// The console on screen, as two of the engine's screen layers over the game: "Debug console" (slot
// 20: while the console is open, a dark backdrop with its page, the newest lines at the bottom and
// older ones running off the top, the command line being typed and the page percentage) and
// "Performance overlay" (slot 30: the overlay's frame rate and memory lines in the top right corner).
// Text is 14 pixels scaled like the overlay, and no smaller than kMinPixelSize, so a low-density
// screen still reads it; the rich text's colour tags become colour spans. With neither to show
// nothing is drawn. Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "debugconsole/message.h"
#include "platform/engine/draw_list.h"

namespace keelson::engine {
class Engine;
}

namespace Bramble::Debuger {

inline constexpr int kMinPixelSize = 12;
inline constexpr int kConsoleLayerSlot = 20, kOverlayLayerSlot = 30;

void InstallConsoleView(keelson::engine::Engine& engine);

struct ColouredText {
  std::string text;
  std::vector<keelson::engine::TextSpan> runs;
};

// The text without its tags, and a run for every piece inside a colour tag (italics keep the colour
// around them).
ColouredText RichTextToRuns(std::string_view rich);

}  // namespace Bramble::Debuger
