// Log from script in the shipping build: scripts still call every operation; after converting their
// arguments the operations do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_script_fixture.h"

namespace Keelson {
namespace {

using testing::LogFromScript;

TEST_F(LogFromScript, OperationsDoNothing) {
  Eval(R"(
    Log.SetLogProvider(native.TEST.Providers.Recorder());
    Log.EnableAllLogGroups();
    Log.EnableLogGroup(8);
    Log.DisableLogGroup(8);
    Log.Verbose(0, 'group 0 would always pass');
    Log.Debug(0, '{0}', ['formatted']);
    Log.Warning(0, '{5}', [1]);
    Log.Error(0, 'error');
    Log.Assert(false, 0, 'assert', null);
    Log.Shutdown();
  )");
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_TRUE(_recorder->Calls().empty());
  EXPECT_TRUE(testing::ScriptProviders::recorder->Calls().empty());
}

TEST_F(LogFromScript, AssertDevOnlyInStagingBuilds) {
  Eval("Log.AssertDev(false, 0, 'dev {0}', [1])");
#if defined(KEELSON_STAGING)
  // The default provider is the only one: SetLogProvider is compiled out.
  const auto errors = log.OfType(keelson::engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "[0] Assertion failed: dev 1");
#else
  EXPECT_TRUE(log.Messages().empty());
#endif
}

}  // namespace
}  // namespace Keelson
