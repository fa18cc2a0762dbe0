/*
 * Checks how ParseCommandLine turns words into a CommandLine and how it refuses bad ones. Parse
 * supplies the program name and the default content, so each test lists only what a user would
 * type after the name. The accepting tests compare fields of lines that give an option with lines
 * that leave it out, for run, test and typings. The refusing test expects std::invalid_argument
 * with the exact text, so a message reworded in the parser has to change in the table too.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace keelson::host {
namespace {

// Takes the words by value, so putting the program name in front leaves the caller's list, such as
// a row of a const table, untouched.
CommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "keelson");
  return ParseCommandLine(words, "demo");
}

TEST(HostCommandLine, DefaultsAndOptions) {
  const CommandLine plain = Parse({"run"});
  EXPECT_EQ(plain.content, "demo");
  EXPECT_FALSE(plain.frames);
  EXPECT_EQ(plain.fps, 60);
  // Zero is accepted for --fps and kept as 0; it does not fall back to the default of 60.
  const CommandLine full = Parse({"run", "--content", "game", "--frames", "12", "--fps", "0", "--editor"});
  EXPECT_EQ(full.content, "game");
  EXPECT_EQ(full.frames, 12);
  EXPECT_EQ(full.fps, 0);
  EXPECT_TRUE(full.editor);
  const CommandLine remote = Parse({"run", "--content", "app/catalog.json", "--content-url",
                                    "http://127.0.0.1:8765/", "--content-key", "k.pub"});
  EXPECT_EQ(remote.content, "app/catalog.json");
  EXPECT_EQ(remote.contentUrl, "http://127.0.0.1:8765/");
  EXPECT_EQ(remote.contentKey, "k.pub");
  EXPECT_EQ(plain.contentUrl, "");
  EXPECT_EQ(plain.width, 640);
  EXPECT_EQ(plain.height, 1386);
  EXPECT_FALSE(plain.window);
  EXPECT_TRUE(Parse({"run", "--window", "--input", "replay.txt"}).window);
  EXPECT_FALSE(plain.yes);
  EXPECT_TRUE(Parse({"run", "--yes"}).yes);
  EXPECT_EQ(Parse({"run", "--input", "replay.txt"}).inputFile, "replay.txt");
  // A repeated --screenshot adds an entry, in the order given. Each value is split at its first
  // colon, so "10:b:c.png" gives frame 10 and the path "b:c.png".
  const CommandLine shots =
      Parse({"run", "--size", "64x128", "--screenshot", "3:a.png", "--screenshot", "10:b:c.png"});
  EXPECT_EQ(shots.width, 64);
  EXPECT_EQ(shots.height, 128);
  // Stops the test here on a wrong count, since the lines below index both entries.
  ASSERT_EQ(shots.screenshots.size(), 2u);
  EXPECT_EQ(shots.screenshots[0].frame, 3);
  EXPECT_EQ(shots.screenshots[0].path, "a.png");
  EXPECT_EQ(shots.screenshots[1].frame, 10);
  EXPECT_EQ(shots.screenshots[1].path, "b:c.png");
  using Renderer = CommandLine::Renderer;
  EXPECT_EQ(plain.renderer, Renderer::Gpu) << "a headless run draws with the GPU unless told";
  EXPECT_EQ(Parse({"run", "--renderer", "none"}).renderer, Renderer::None);
  EXPECT_EQ(Parse({"--help"}).action, CommandLine::Action::Help);
  EXPECT_EQ(Parse({"--version"}).action, CommandLine::Action::Version);
}

TEST(HostCommandLine, TestAndTypings) {
  // Words that are neither options nor their values become test paths, wherever they stand: "dir"
  // is one although it follows --root and its value "tests/js".
  const CommandLine tests = Parse({"test", "a.test.js", "--root", "tests/js", "dir", "--content", "game"});
  EXPECT_EQ(tests.action, CommandLine::Action::Test);
  EXPECT_EQ(tests.testPaths, (std::vector<std::filesystem::path>{"a.test.js", "dir"}));
  EXPECT_EQ(tests.testRoot, "tests/js");
  EXPECT_EQ(tests.content, "game");
  // Parse passes "demo" here too, but that default reaches only run.
  EXPECT_EQ(Parse({"test", "x.test.js"}).content, "") << "tests run without content unless given some";
  EXPECT_EQ(Parse({"test", "x.test.js"}).testRoot, ".");
  EXPECT_EQ(Parse({"test", "x.test.js"}).renderer, CommandLine::Renderer::None) << "tests load no driver";
  EXPECT_EQ(Parse({"test", "--renderer", "gpu", "x.test.js"}).renderer, CommandLine::Renderer::Gpu);
  // The renderer is None both by default and when asked for, so this flag is what tells the two
  // apart.
  EXPECT_FALSE(Parse({"test", "x.test.js"}).rendererGiven) << "test files may ask for the GPU";
  EXPECT_TRUE(Parse({"test", "--renderer", "none", "x.test.js"}).rendererGiven);
  const CommandLine pictures = Parse({"test", "--size", "64x48", "--update-pictures", "x.test.js"});
  EXPECT_EQ(pictures.width, 64);
  EXPECT_EQ(pictures.height, 48);
  EXPECT_TRUE(pictures.updatePictures);
  EXPECT_FALSE(Parse({"test", "x.test.js"}).updatePictures);

  EXPECT_EQ(Parse({"typings"}).action, CommandLine::Action::Typings);
  EXPECT_EQ(Parse({"typings"}).typingsOut, "");
  EXPECT_EQ(Parse({"typings", "keelson.d.ts"}).typingsOut, "keelson.d.ts");
}

TEST(HostCommandLine, GameSwitchesAreLeftForTheGame) {
  // A word with a single dash is passed over, and so is the "3" after it; parsing goes on and
  // still finds --frames. An unknown word with two dashes, such as --turbo, is refused instead.
  const CommandLine line = Parse({"run", "-loglevel", "3", "--frames", "2"});
  EXPECT_EQ(line.frames, 2);
}

TEST(HostCommandLine, BadWordsAreNamed) {
  // Numbers must use up their whole word, so "3x" and "64x64x" fail, and "-1" is taken as the
  // value of --frames before being refused. The screenshot row names its renderer last, so that
  // clash can be judged only once all the words are read.
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{}, "no command given"},
      {{"sail"}, "unknown command 'sail'"},
      {{"run", "--frames"}, "--frames needs a value"},
      {{"run", "--frames", "-1"}, "--frames needs a whole number of 0 or more, not '-1'"},
      {{"run", "--frames", "3x"}, "--frames needs a whole number of 0 or more, not '3x'"},
      {{"run", "--fps", "fast"}, "--fps needs a number of 0 or more, not 'fast'"},
      {{"run", "--fps", "inf"}, "--fps needs a number of 0 or more, not 'inf'"},
      {{"run", "--turbo"}, "unknown option '--turbo'"},
      {{"run", "--size", "64"}, "--size needs WIDTHxHEIGHT in pixels (1 to 16384 each), not '64'"},
      {{"run", "--size", "0x10"}, "--size needs WIDTHxHEIGHT in pixels (1 to 16384 each), not '0x10'"},
      {{"run", "--size", "64x64x"}, "--size needs WIDTHxHEIGHT in pixels (1 to 16384 each), not '64x64x'"},
      {{"run", "--screenshot", "shot.png"},
       "--screenshot needs FRAME:PATH with a frame number of 1 or more, not 'shot.png'"},
      {{"run", "--screenshot", "0:shot.png"},
       "--screenshot needs FRAME:PATH with a frame number of 1 or more, not '0:shot.png'"},
      {{"run", "--screenshot", "4:"},
       "--screenshot needs FRAME:PATH with a frame number of 1 or more, not '4:'"},
      {{"run", "--content-url"}, "--content-url needs a value"},
      {{"run", "--renderer", "vulkan"}, "--renderer needs gpu or none, not 'vulkan'"},
      {{"run", "--renderer", "none", "--window"}, "--window needs --renderer gpu"},
      {{"run", "--screenshot", "2:a.png", "--renderer", "none"},
       "--screenshot needs --renderer gpu: --renderer none draws no pixels"},
      {{"test", "--renderer", "soft", "a.test.js"}, "--renderer needs gpu or none, not 'soft'"},
      {{"test"}, "test needs at least one test file or folder"},
      {{"test", "--root"}, "--root needs a value"},
      {{"test", "--size", "64", "a.test.js"}, "--size needs WIDTHxHEIGHT in pixels (1 to 16384 each), not '64'"},
      {{"test", "a.test.js", "--frames", "3"}, "unknown option '--frames'"},
      {{"typings", "a.d.ts", "b.d.ts"}, "typings takes one output file, not 'b.d.ts'"},
      {{"typings", "--out"}, "unknown option '--out'"},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.words);
      // Reached only when nothing was thrown. The failure does not end the test, so the remaining
      // rows still run.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace keelson::host
