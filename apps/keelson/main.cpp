// keelson: the host. Parses the command line, boots the engine and runs frames.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"

namespace {

void OnSignal(int signal) { keelson::engine::Application::Quit(128 + signal); }

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

int Run(const keelson::host::CommandLine& line, const std::vector<std::string>& args) {
  using namespace keelson::engine;
  std::error_code ec;
  if (!std::filesystem::is_directory(line.content, ec)) {
    std::fprintf(stderr, "keelson: the content folder '%s' does not exist\n", line.content.c_str());
    return 2;
  }
  Application::SetCommandLineArgs(args);
  Application::SetEditor(line.editor);
  Application::SetDataPath(ExecutableFolder() / "data");

  Engine engine;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  EngineLog::Info("Keelson " + Application::Version() + " running " + line.content.string());
  RunOptions options;
  options.maxFrames = line.frames;
  options.framesPerSecond = line.fps;
  const int code = engine.Run(options);
  EngineLog::Info("Keelson stopped with exit code " + std::to_string(code));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  keelson::host::CommandLine line;
  try {
    line = keelson::host::ParseCommandLine(args, KEELSON_DEMO_CONTENT_DIR);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "keelson: %s\n%s", e.what(), keelson::host::kUsage);
    return 2;
  }
  switch (line.action) {
    case keelson::host::CommandLine::Action::Help: std::fputs(keelson::host::kUsage, stdout); return 0;
    case keelson::host::CommandLine::Action::Version:
      std::printf("keelson %s\n", keelson::engine::Application::Version().c_str());
      return 0;
    case keelson::host::CommandLine::Action::Run: break;
  }
  return Run(line, args);
}
