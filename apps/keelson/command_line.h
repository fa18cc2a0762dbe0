#pragma once
// The host's command line: run, test, typings, author, --help and --version (kUsage spells them out).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace keelson::host {

struct CommandLine {
  enum class Action { Run, Test, Typings, Author, AuthorHelp, Help, Version } action = Action::Run;
  std::filesystem::path content;
  std::string contentUrl;
  std::filesystem::path contentKey;
  std::optional<int64_t> frames;
  double fps = 60;
  bool editor = false;
  // The screen: headless at this size (the design resolution by default), or a desktop window.
  int width = 640, height = 1386;
  bool window = false;
  // What draws the frames: the GPU (llvmpipe headless), or nothing (no graphics driver is loaded; the
  // frame runs as with the GPU and read-backs refuse). run draws with the GPU unless told, test
  // with nothing.
  enum class Renderer { Gpu, None } renderer = Renderer::Gpu;
  // Headless, the screen's density; the safe area in pixels from the bottom left (the whole screen
  // when not given).
  double dpi = 96;
  struct Area {
    int x, y, width, height;
  };
  std::optional<Area> safeArea;
  struct Screenshot {
    int64_t frame;  // the n-th frame drawn, from 1
    std::filesystem::path path;
  };
  std::vector<Screenshot> screenshots;
  std::filesystem::path inputFile;  // recorded input to replay
  std::filesystem::path trace;  // empty: no profile
  // The script debugger: its port (the build's default when unset; 0 closes it), whether the start
  // waits for a client, and the address it listens on (loopback unless widened).
  std::optional<int64_t> debugPort;
  bool debugWait = false;
  std::string debugAddress = "127.0.0.1";
  std::optional<int> remoteConsole;  // the remote console's port, when it listens from the start
  // run: the script watchdog's limit per call from the host into script (0: off), and the script
  // heap in MiB (0: from the machine's memory).
  std::chrono::milliseconds scriptTimeLimit{10'000};
  uint64_t scriptHeapMiB = 0;
  bool watch = false;  // run: hot reload of a loose content folder's scripts
  bool yes = false;    // run: confirm the launch's prompts without asking
  // test: the script test files (or folders of them), and the folder module names start from.
  std::vector<std::filesystem::path> testPaths;
  std::filesystem::path testRoot = ".";
  bool rendererGiven = false;   // test: --renderer was given, so test files do not choose
  bool updatePictures = false;  // test: write the goldens that are missing or differ from the frame
  // typings: the file to write; empty for stdout.
  std::filesystem::path typingsOut;
  // author: the scene description, its commands in order (each its words), and where the changed
  // scene goes (the scene itself when empty).
  std::filesystem::path authorScene;
  std::vector<std::vector<std::string>> authorCommands;
  std::filesystem::path authorOut;
  // author: where the picture of the scene with its gizmos goes (none when empty), drawn headless at
  // width x height.
  std::filesystem::path authorGizmos;
  // author: the tile map preview to export, from the objects named (the group's may be empty).
  struct MapExport {
    std::string tilemap, group;
    std::filesystem::path out;
  };
  std::optional<MapExport> authorMapExport;
};

// Throws std::invalid_argument with a message that names the bad word.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::filesystem::path defaultContent);

extern const char* const kUsage;
extern const char* const kAuthorUsage;

}  // namespace keelson::host
