#pragma once
// Log is process-wide: each test starts from a known level, no group on and a recording provider, and
// leaves the engine console provider behind.
#include <gtest/gtest.h>

#include <memory>

#include "logging/log.h"
#include "logging/log_provider_engine_console.h"
#include "recording_log_provider.h"

namespace Keelson::testing {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetLogProvider(_recorder);
    Log::SetLogLevel(LogLevel::All);
    Log::DisableLogGroup(AllLogGroups);
  }
  void TearDown() override { Log::SetLogProvider(std::make_shared<LogProviderEngineConsole>()); }

  std::shared_ptr<RecordingLogProvider> _recorder = std::make_shared<RecordingLogProvider>();
};

}  // namespace Keelson::testing
