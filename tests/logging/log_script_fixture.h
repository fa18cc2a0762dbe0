#pragma once
// Log driven from script. Log is process-wide: each test starts from level All, no group on and a
// recording provider, and leaves the engine console provider behind. Scripts cannot make providers,
// so TEST.Providers hands them native ones.
#include <memory>
#include <string>

#include "js_test_support.h"
#include "logging/bindings.h"
#include "logging/log.h"
#include "logging/log_provider_engine_console.h"
#include "logging/log_provider_file.h"
#include "platform/jsrt/binding.h"
#include "recording_log_provider.h"

namespace Keelson::testing {

struct ScriptProviders {
  static inline std::shared_ptr<RecordingLogProvider> recorder;
  static std::shared_ptr<ILogProvider> Recorder() { return recorder; }
  static std::shared_ptr<ILogProvider> File(const std::string& path) {
    return std::make_shared<LogProviderFile>(path);
  }
};

class LogFromScript : public keelson::js::testing::ScriptTest {
 protected:
  void SetUp() override {
    Log::SetLogProvider(_recorder);
    Log::SetLogLevel(LogLevel::All);
    Log::DisableLogGroup(AllLogGroups);
    ScriptProviders::recorder = std::make_shared<RecordingLogProvider>();
    Start(&RegisterTypes);
    Eval("var Log = native.Keelson.Log;");
  }
  void TearDown() override {
    Log::SetLogProvider(std::make_shared<LogProviderEngineConsole>());
    ScriptProviders::recorder.reset();
  }

  static void RegisterTypes(keelson::js::TypeRegistry& registry) {
    RegisterLoggingTypes(registry);
    keelson::js::AddType<ScriptProviders>(
        registry, "TEST.Providers", [](keelson::js::ClassBuilder<ScriptProviders>& c) {
          c.method<&ScriptProviders::Recorder>("Recorder").method<&ScriptProviders::File>("File");
        });
  }

  std::shared_ptr<RecordingLogProvider> _recorder = std::make_shared<RecordingLogProvider>();
};

}  // namespace Keelson::testing
