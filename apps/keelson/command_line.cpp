/*
 * Turns the program's words into a CommandLine, or throws std::invalid_argument with the reason.
 * ParseCommandLine picks the command from args[1] and hands over to the parser of run, test,
 * author or typings. The first three of these walk the words with an index, which ValueOf moves on
 * for options that take a value, and small converters check the text before it is stored. Checks
 * that involve two options wait until the loop is over, because options may come in either order.
 * Nothing here looks whether a path exists.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace keelson::host {

// The limits and defaults written here are plain text, tied to nothing in the parsers, so a change
// such as to the 8888 of --remote-console in ParseRun has to be made in both places.
const char* const kUsage =
    "usage: keelson run [--content DIR|CATALOG] [--content-url URL] [--content-key PUBFILE]\n"
    "                   [--frames N] [--fps F] [--editor] [--trace FILE] [--remote-console [PORT]]\n"
    "                   [--size WxH] [--dpi N] [--safe-area X,Y,W,H] [--screenshot FRAME:PATH]...\n"
    "                   [--input FILE] [--window] [--renderer gpu|none] [--watch] [--yes]\n"
    "                   [--debug-port PORT] [--debug-wait] [--debug-address ADDRESS]\n"
    "                   [--script-time-limit SECONDS] [--script-heap-limit MIB]\n"
    "       keelson test [--root DIR] [--content DIR|CATALOG] [--renderer none|gpu] [--size WxH]\n"
    "                    [--update-pictures] PATH...\n"
    "       keelson typings [OUT]\n"
    "       keelson author SCENE COMMAND... [--out SCENE] [--content DIR|CATALOG] [--size WxH]\n"
    "                      (keelson author --help lists the commands)\n"
    "       keelson --help | --version\n"
    "\n"
    "  run              run the game: content update (with --content-url), then the script's bundle\n"
    "  --content PATH   the content to run: a folder or a built catalog (default: the demo content)\n"
    "  --content-url URL  the content server to update from\n"
    "  --content-key PUBFILE  the public key (PEM) that the server's catalogs must be signed with\n"
    "  --frames N       stop after N frames of the game and exit 0 (unless the script quits first)\n"
    "  --fps F          frames per second; 0 runs as fast as possible (default 60)\n"
    "  --editor         development mode (the authoring editor's behaviour)\n"
    "  --size WxH       the screen in pixels (default the design resolution, 640x1386)\n"
    "  --dpi N          headless, the screen's dots per inch (default 96)\n"
    "  --safe-area X,Y,W,H  the part of the screen no notch covers, in pixels from its bottom left\n"
    "                   (default the whole screen)\n"
    "  --window         draw in a desktop window (headless otherwise); closing it quits\n"
    "  --renderer R     gpu (the default of run): draw with OpenGL ES, headless on the software\n"
    "                   rasteriser; none (the default of test): load no graphics driver and draw no\n"
    "                   pixels, the frame otherwise running as with the GPU (cameras, render passes,\n"
    "                   UI layout); screenshots and other read-backs refuse\n"
    "  --screenshot FRAME:PATH  write the game's FRAME-th frame (from 1, as --frames counts) to PATH as PNG; repeatable\n"
    "  --input FILE     replay recorded input: lines of 'FRAME touch began|moved|ended|canceled ID X Y',\n"
    "                   'FRAME key down|up NAME' or 'FRAME text TEXT'\n"
    "  --trace FILE     write a frame profile (Chrome trace-event JSON: the browser's trace viewer,\n"
    "                   Perfetto) of the whole run to FILE\n"
    "  --debug-port P   the script debugger's port (Debug Adapter Protocol; 0 closes it; 8080 in\n"
    "                   development builds)\n"
    "  --debug-wait     hold the game's start until a debugger client has set its breakpoints\n"
    "  --debug-address A  listen for the debugger on A instead of loopback only (anyone who reaches\n"
    "                   it can run code in the game)\n"
    "  --script-time-limit S  stop a call into the script that runs longer than S seconds, with its\n"
    "                   stack in the log (default 10; 0 turns the watchdog off)\n"
    "  --script-heap-limit MIB  the script heap's size; a script that needs more ends the run with\n"
    "                   exit code 1 (default: half the memory the process may use, at most 4096)\n"
    "  --remote-console [PORT]  the debug console's remote viewer listens on loopback from the start\n"
    "                   (default port 8888; keelson-console attaches to it)\n"
    "  --watch          restart the scripts when one changes in the (loose) content folder\n"
    "  --yes            answer yes to the launch's questions (the download prompt); without it a\n"
    "                   headless run asks on the terminal, and a closed standard input exits 3\n"
    "  test             run script test files (*.test.js, or folders of them): every exported\n"
    "                   function is a test\n"
    "  --root DIR       the folder module names start from (default: the current folder)\n"
    "  --renderer R     none (the default) or gpu for every file; without it a file whose top\n"
    "                   comments say '@renderer gpu' gets the GPU\n"
    "  --size WxH       the screen the tests draw on (default 640x1386; small goldens want 64x64)\n"
    "  --update-pictures  write each golden of native.KeelsonTest.Screen.ExpectPicture that is\n"
    "                   missing or differs, from the frame, instead of failing\n"
    "  typings          write the TypeScript declarations of every script-visible type to OUT\n"
    "                   (default: standard output)\n";

// The order promised here, pictures after commands and saving, does not depend on the order of the
// words: ParseAuthor keeps commands, gizmos and map export in separate fields.
const char* const kAuthorUsage =
    "usage: keelson author SCENE COMMAND... [--out SCENE] [--content DIR|CATALOG] [--size WxH]\n"
    "\n"
    "Runs authoring commands on the AreaMap of a scene description, in the order given, then writes\n"
    "the changed scene over SCENE or to --out. The point network lives in the run: give\n"
    "area-to-point, the moves and point-to-area in one run. The assets the scene names are loaded\n"
    "from --content and written back by the same references.\n"
    "\n"
    "  copy-area              copy the areas under areaBase into areaParent (with their components)\n"
    "  area-to-point          make the corner points of the areas under areaParent, merging close ones\n"
    "  point-to-area          make the areas under areaParent again from the points\n"
    "  move-point NAME X Y    move the point object NAME (as point1) to (X, Y)\n"
    "  gizmos OUT.png         once the other commands ran and the scene is written, draw a frame of it\n"
    "                         with the AreaMap's lines over it to OUT.png (headless GPU); alone it\n"
    "                         writes no scene\n"
    "  export-map TILEMAP [GROUP] OUT.png  then draw the tile map of the object TILEMAP (with the tile\n"
    "                         layers of the group on the object GROUP) to OUT.png, the cellPixel of\n"
    "                         the scene's ExportMapPng (3 without one) pixels a cell\n"
    "  --out SCENE            where the changed scene goes (default: over SCENE)\n"
    "  --content PATH         the content the scene's assets come from: a folder or a built catalog\n"
    "                         (default: the demo content)\n"
    "  --size WxH             the screen gizmos are drawn on, in pixels (default 640x1386)\n";

namespace {
// Moves i onto the value, so the caller's ++i then steps past it; afterwards args[i] is the value,
// which later error messages rely on. The next word is taken whatever it looks like, even with a
// leading '-'. The result refers into args and lasts as long as args does.
const std::string& ValueOf(const std::vector<std::string>& args, size_t& i) {
  if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
  return args[++i];
}

// The whole text must be used: "12x" stops after 12 and is refused, "" and "+5" do not parse, and
// "-5" parses but fails the range test. A number too large for 64 bits sets ec and is refused as
// well.
int64_t WholeNumber(const std::string& option, const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0)
    throw std::invalid_argument(option + " needs a whole number of 0 or more, not '" + text + "'");
  return value;
}

// used counts the characters std::stod consumed, so "60fps" gives 2 of 5 and is refused. stod also
// reads "inf" and "nan", which isfinite turns away.
double Rate(const std::string& option, const std::string& text) {
  size_t used = 0;
  // Starts at -1 for the empty text: stod throws, used is 0 and equals the size 0, and only the
  // negative value still causes the refusal.
  double value = -1;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !std::isfinite(value) || value < 0)
    throw std::invalid_argument(option + " needs a number of 0 or more, not '" + text + "'");
  return value;
}

// For "640x1386" the first from_chars stops at the 'x' with 640, and the second has to reach the
// end of the text with 1386. A capital X, a space or a missing side ends in the one error below,
// as does a side of 0 or 16385.
std::pair<int, int> ScreenSize(const std::string& text) {
  int width = 0, height = 0;
  const char* end = text.data() + text.size();
  auto [afterWidth, e1] = std::from_chars(text.data(), end, width);
  if (e1 == std::errc() && afterWidth < end && *afterWidth == 'x') {
    auto [afterHeight, e2] = std::from_chars(afterWidth + 1, end, height);
    if (e2 == std::errc() && afterHeight == end && width >= 1 && height >= 1 && width <= 16384 && height <= 16384)
      return {width, height};
  }
  throw std::invalid_argument("--size needs WIDTHxHEIGHT in pixels (1 to 16384 each), not '" + text + "'");
}

// Splits at the first colon, so the path may contain more of them: "30:out:a.png" is frame 30 and
// path out:a.png. An empty path is refused, and so is an empty frame, since from_chars finds no
// digits in it.
CommandLine::Screenshot ScreenshotOf(const std::string& text) {
  const size_t colon = text.find(':');
  int64_t frame = 0;
  if (colon != std::string::npos && colon + 1 < text.size()) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + colon, frame);
    if (ec == std::errc() && end == text.data() + colon && frame >= 1) return {frame, text.substr(colon + 1)};
  }
  throw std::invalid_argument("--screenshot needs FRAME:PATH with a frame number of 1 or more, not '" + text + "'");
}

// In "0,40,640,1300" each of the first three numbers must be followed by a comma and the fourth
// must end the text, so a missing or a fifth number is refused. Whether the area fits the screen
// is left to ParseRun, which knows the final size.
CommandLine::Area SafeAreaOf(const std::string& text) {
  int values[4] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int k = 0; k < 4; ++k) {
    auto [next, ec] = std::from_chars(at, end, values[k]);
    const bool last = k == 3;
    if (ec != std::errc() || values[k] < 0 || (last ? next != end : next == end || *next != ',')) {
      throw std::invalid_argument("--safe-area needs X,Y,WIDTH,HEIGHT in whole pixels of 0 or more, not '" +
                                  text + "'");
    }
    at = next + 1;
  }
  return {values[0], values[1], values[2], values[3]};
}

// A lone "-" counts as a plain word, while a negative number such as "-5" counts as an option.
// Code that asks this to decide whether a value follows therefore never takes a negative one.
bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

CommandLine::Renderer RendererOf(const std::string& text) {
  if (text == "gpu") return CommandLine::Renderer::Gpu;
  if (text == "none") return CommandLine::Renderer::None;
  throw std::invalid_argument("--renderer needs gpu or none, not '" + text + "'");
}

// A repeated option overwrites the earlier value, except --screenshot, which adds to a list.
// Single-dash words are skipped without a message, so a misspelt one is not reported here, while
// an unknown word with two dashes or none is an error.
void ParseRun(const std::vector<std::string>& args, CommandLine& line) {
  for (size_t i = 2; i < args.size(); ++i) {
    // This reference stays with the option when ValueOf moves i on, so a message can name both the
    // option and its value, args[i].
    const std::string& word = args[i];
    if (word == "--content") {
      line.content = ValueOf(args, i);
    } else if (word == "--content-url") {
      line.contentUrl = ValueOf(args, i);
    } else if (word == "--content-key") {
      line.contentKey = ValueOf(args, i);
    } else if (word == "--frames") {
      line.frames = WholeNumber(word, ValueOf(args, i));
    } else if (word == "--fps") {
      line.fps = Rate(word, ValueOf(args, i));
    } else if (word == "--editor") {
      line.editor = true;
    } else if (word == "--size") {
      std::tie(line.width, line.height) = ScreenSize(ValueOf(args, i));
    } else if (word == "--dpi") {
      line.dpi = Rate(word, ValueOf(args, i));
      // Rate lets 0 through, which suits --fps but not a screen density.
      if (line.dpi <= 0) throw std::invalid_argument("--dpi needs a number above 0");
    } else if (word == "--safe-area") {
      line.safeArea = SafeAreaOf(ValueOf(args, i));
    } else if (word == "--screenshot") {
      line.screenshots.push_back(ScreenshotOf(ValueOf(args, i)));
    } else if (word == "--window") {
      line.window = true;
    } else if (word == "--renderer") {
      line.renderer = RendererOf(ValueOf(args, i));
    } else if (word == "--yes") {
      line.yes = true;
    } else if (word == "--input") {
      line.inputFile = ValueOf(args, i);
    } else if (word == "--trace") {
      line.trace = ValueOf(args, i);
    } else if (word == "--debug-port") {
      line.debugPort = WholeNumber(word, ValueOf(args, i));
      if (*line.debugPort > 65535) throw std::invalid_argument("--debug-port needs a port of 0 to 65535");
    } else if (word == "--debug-wait") {
      line.debugWait = true;
    } else if (word == "--debug-address") {
      line.debugAddress = ValueOf(args, i);
    } else if (word == "--remote-console") {
      // The port is optional. "--remote-console --yes" keeps 8888 and leaves --yes for the next
      // round; "--remote-console 9000" takes the number. A following word that is neither an
      // option nor a number is an error.
      line.remoteConsole = 8888;
      if (i + 1 < args.size() && !IsOption(args[i + 1])) {
        const int64_t port = WholeNumber(word, args[++i]);
        if (port > 65535) throw std::invalid_argument(word + " needs a port of 0 to 65535, not '" + args[i] + "'");
        line.remoteConsole = static_cast<int>(port);
      }
    } else if (word == "--script-time-limit") {
      const double seconds = Rate(word, ValueOf(args, i));
      if (seconds > 86400)
        throw std::invalid_argument(word + " needs 0 to 86400 seconds, not '" + args[i] + "'");
      // Fractions survive to the millisecond: 0.25 becomes 250. The limit of a day tested above
      // keeps the product far inside the range of llround.
      line.scriptTimeLimit = std::chrono::milliseconds(std::llround(seconds * 1000));
    } else if (word == "--script-heap-limit") {
      line.scriptHeapMiB = static_cast<uint64_t>(WholeNumber(word, ValueOf(args, i)));
      if (line.scriptHeapMiB < 32 || line.scriptHeapMiB > 4095)
        throw std::invalid_argument(word + " needs a size of 32 to 4095 MiB, not '" + args[i] + "'");
    } else if (word == "--watch") {
      line.watch = true;
    } else if (IsOption(word) && word[1] != '-') {
      // Single-dash switches ("-loglevel 3") belong to the game and are read where they are used.
      if (i + 1 < args.size() && !IsOption(args[i + 1])) ++i;
    } else {
      throw std::invalid_argument("unknown option '" + word + "'");
    }
  }
  // Tested after the loop, so --window with --renderer none is refused in either order.
  if (line.renderer == CommandLine::Renderer::None) {
    if (line.window) throw std::invalid_argument("--window needs --renderer gpu");
    if (!line.screenshots.empty())
      throw std::invalid_argument("--screenshot needs --renderer gpu: --renderer none draws no pixels");
  }
  // Also after the loop, since --size may follow --safe-area. An area may touch the edge:
  // 0,40,640,1346 reaches 1386 on a 640x1386 screen and passes. The sums are made in 64 bits
  // because two large ints could overflow.
  const auto& a = line.safeArea;
  if (a && (int64_t(a->x) + a->width > line.width || int64_t(a->y) + a->height > line.height))
    throw std::invalid_argument("--safe-area " + std::to_string(a->x) + "," + std::to_string(a->y) + "," +
                                std::to_string(a->width) + "," + std::to_string(a->height) +
                                " reaches past the screen of " + std::to_string(line.width) + "x" +
                                std::to_string(line.height));
}

void ParseTest(const std::vector<std::string>& args, CommandLine& line) {
  // ParseCommandLine has already put the default content here; tests get content only when
  // --content names some.
  line.content.clear();
  line.renderer = CommandLine::Renderer::None;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--root") {
      line.testRoot = ValueOf(args, i);
    } else if (word == "--renderer") {
      line.renderer = RendererOf(ValueOf(args, i));
      // Kept apart from the value, since a given "none" looks the same as the default set above.
      line.rendererGiven = true;
    } else if (word == "--size") {
      std::tie(line.width, line.height) = ScreenSize(ValueOf(args, i));
    } else if (word == "--update-pictures") {
      line.updatePictures = true;
    } else if (word == "--content") {
      line.content = ValueOf(args, i);
    } else if (IsOption(word)) {
      throw std::invalid_argument("unknown option '" + word + "'");
    } else {
      line.testPaths.emplace_back(word);
    }
  }
  if (line.testPaths.empty()) throw std::invalid_argument("test needs at least one test file or folder");
}

// Like Rate, but negative values are allowed. "1e999" makes stod throw and is refused with the
// same message.
double Coordinate(const std::string& word) {
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || !std::isfinite(value))
    throw std::invalid_argument("move-point wants numbers for X and Y, not '" + word + "'");
  return value;
}

// The scene comes first, then commands and options mix freely. Area commands collect in order in
// authorCommands; gizmos and export-map each fill a field of their own and may be given once.
void ParseAuthor(const std::vector<std::string>& args, CommandLine& line) {
  // Help counts only as the sole word after author; followed by more words it ends in the error
  // about the scene file.
  if (args.size() == 3 && (args[2] == "--help" || args[2] == "-h")) {
    line.action = CommandLine::Action::AuthorHelp;
    return;
  }
  line.action = CommandLine::Action::Author;
  if (args.size() < 3 || IsOption(args[2])) throw std::invalid_argument("author needs a scene file");
  line.authorScene = args[2];
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--out") {
      line.authorOut = ValueOf(args, i);
    } else if (word == "--content") {
      line.content = ValueOf(args, i);
    } else if (word == "--size") {
      std::tie(line.width, line.height) = ScreenSize(ValueOf(args, i));
    } else if (word == "gizmos") {
      if (i + 1 >= args.size() || IsOption(args[i + 1])) throw std::invalid_argument("gizmos needs OUT.png");
      if (!line.authorGizmos.empty()) throw std::invalid_argument("gizmos is given once");
      line.authorGizmos = args[++i];
    } else if (word == "export-map") {
      // TILEMAP [GROUP] OUT.png: the picture is the word that ends in .png.
      std::vector<std::string> words;
      // Takes at most three words, stopping at the picture. "Ground Walls map.png" gives three
      // words with Walls as the group; "Ground map.png" stops at two and the group stays empty,
      // leaving later words to the outer loop.
      while (i + 1 < args.size() && !IsOption(args[i + 1]) && words.size() < 3) {
        words.push_back(args[++i]);
        if (words.back().ends_with(".png")) break;
      }
      if (words.size() < 2 || !words.back().ends_with(".png"))
        throw std::invalid_argument("export-map needs TILEMAP [GROUP] OUT.png");
      if (line.authorMapExport) throw std::invalid_argument("export-map is given once");
      line.authorMapExport = CommandLine::MapExport{words[0], words.size() == 3 ? words[1] : "", words.back()};
    } else if (word == "copy-area" || word == "area-to-point" || word == "point-to-area") {
      line.authorCommands.push_back({word});
    } else if (word == "move-point") {
      // In "keelson author s.json move-point point1 4 -2" i is 3 and args has 7 words, so i + 3 is
      // the last valid index. The three words are taken by position, without asking IsOption, so a
      // negative coordinate works.
      if (i + 3 >= args.size()) throw std::invalid_argument("move-point needs NAME X Y");
      // Called only for the check: the text is stored and converted when the command runs, but a
      // word that is no number is reported before any scene is read.
      Coordinate(args[i + 2]);
      Coordinate(args[i + 3]);
      line.authorCommands.push_back({word, args[i + 1], args[i + 2], args[i + 3]});
      i += 3;
    } else if (IsOption(word)) {
      throw std::invalid_argument("unknown option '" + word + "'");
    } else {
      throw std::invalid_argument("unknown author command '" + word + "'");
    }
  }
  // --out, --content or --size alone would leave nothing to do.
  if (line.authorCommands.empty() && line.authorGizmos.empty() && !line.authorMapExport)
    throw std::invalid_argument("author needs at least one command");
}

void ParseTypings(const std::vector<std::string>& args, CommandLine& line) {
  if (args.size() > 3) throw std::invalid_argument("typings takes one output file, not '" + args[3] + "'");
  if (args.size() == 3) {
    if (IsOption(args[2])) throw std::invalid_argument("unknown option '" + args[2] + "'");
    line.typingsOut = args[2];
  }
}
}  // namespace

// args[0] is the program's name, so a command needs two words. defaultContent goes in first, and a
// later --content replaces it. Words after --help or --version are not looked at.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::filesystem::path defaultContent) {
  CommandLine line;
  line.content = std::move(defaultContent);
  if (args.size() < 2) throw std::invalid_argument("no command given");
  const std::string& command = args[1];
  if (command == "--help" || command == "-h" || command == "help") {
    line.action = CommandLine::Action::Help;
  } else if (command == "--version") {
    line.action = CommandLine::Action::Version;
  } else if (command == "run") {
    // This branch sets no action and relies on the one a new CommandLine starts with.
    ParseRun(args, line);
  } else if (command == "test") {
    line.action = CommandLine::Action::Test;
    ParseTest(args, line);
  } else if (command == "author") {
    // ParseAuthor sets the action itself, as it may be Author or AuthorHelp.
    ParseAuthor(args, line);
  } else if (command == "typings") {
    line.action = CommandLine::Action::Typings;
    ParseTypings(args, line);
  } else {
    throw std::invalid_argument("unknown command '" + command + "'");
  }
  return line;
}

}  // namespace keelson::host
