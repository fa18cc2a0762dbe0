// Runs Log's set-up in a process of its own, as the host would, and prints what came of it as JSON:
//   log_setup_probe [--editor] [--data DIR] [--message-first] [any other words of the host's command line]
// With --message-first the first use of Log is an Error of group Gameplay ("first use").
// {"level": 0, "logPath": "..." or null, "engineLog": ["Error [0] ungrouped error", ...]}
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "logging/log.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"

int main(int argc, char** argv) {
  using namespace keelson::engine;
  const std::vector<std::string> args(argv, argv + argc);
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--editor") Application::SetEditor(true);
    if (args[i] == "--data" && i + 1 < args.size()) Application::SetDataPath(args[i + 1]);
  }
  Application::SetCommandLineArgs(args);

  EngineLog::SetEchoToStderr(false);
  std::mutex mutex;
  nlohmann::json engineLog = nlohmann::json::array();
  EngineLog::MessageReceived().Subscribe([&](const LogMessage& m) {
    std::lock_guard lock(mutex);
    engineLog.push_back(std::string(LogTypeName(m.type)) + " " + m.message);
  });

  nlohmann::json result;
  bool messageFirst = false;
  for (const auto& arg : args) messageFirst = messageFirst || arg == "--message-first";
  if (messageFirst) Keelson::Log::Error(Keelson::LogGroups::Gameplay, "first use");
  result["level"] = static_cast<int32_t>(Keelson::Log::LogLevel());  // the first use runs the set-up
  const auto path = Keelson::Log::LogPath();
  result["logPath"] = path ? nlohmann::json(*path) : nlohmann::json(nullptr);
  Keelson::Log::Error(Keelson::LogGroups::Gameplay, "gameplay error");
  Keelson::Log::Error(Keelson::LogGroups{0}, "ungrouped error");
  Keelson::Log::Debug(Keelson::LogGroups::Engine, "engine debug");
  result["engineLog"] = engineLog;
  std::puts(result.dump().c_str());
  return 0;
}
