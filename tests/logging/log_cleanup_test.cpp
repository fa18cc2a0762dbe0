/*
 * Ties the life of a LogCleanup component to the process-wide Log: while its scene object lives,
 * the installed provider stays open, and one frame after Destroy it has been closed exactly once.
 */
#include "logging/log_cleanup.h"

#include <gtest/gtest.h>

#include <memory>

#include "logging/log.h"
#include "logging/log_provider_engine_console.h"
#include "platform/engine/scene_object.h"
#include "recording_log_provider.h"
#include "support/engine_fixture.h"

namespace Keelson {
namespace {

using keelson::engine::SceneObject;
using LogCleanupTest = keelson::testing::EngineTest;

TEST_F(LogCleanupTest, DestroyingItShutsTheLoggerDown) {
  auto recorder = std::make_shared<testing::RecordingLogProvider>();
  Log::SetLogProvider(recorder);
  auto& object = SceneObject::Create("Logging");
  object.AddComponent<LogCleanup>();
  Frames(2);
  EXPECT_EQ(recorder->CloseCount(), 0);
  object.Destroy();
  Frames(1);
  EXPECT_EQ(recorder->CloseCount(), 1);
  // Log outlives the test, so the closed recorder is replaced.
  Log::SetLogProvider(std::make_shared<LogProviderEngineConsole>());
}

}  // namespace
}  // namespace Keelson
