// The demo as `make run` runs it: the host on the demo content, told where keelson-harbor listens
// with -harbor, talks to a real keelson-harbor through the script's channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harbor_process.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

using keelson::testing::ExpectInOrder;
using keelson::testing::Outcome;
using keelson::testing::Quoted;
using keelson::testing::RunProgram;

// The host on the demo content for two seconds of frames, its stored data in `data`.
Outcome RunDemo(const keelson::testing::TempDir& data, const std::string& switches) {
  return RunProgram("env XDG_DATA_HOME=" + Quoted(data.Path().string()) + " " + Quoted(KEELSON_HOST) +
                    " run --content " + Quoted(KEELSON_DEMO_CONTENT) + " --frames 480 --fps 240 " + switches);
}

TEST(NetDemoHost, TheDemoBundleTalksToKeelsonHarbor) {
  harbor::HarborProcess harbor;
  keelson::testing::TempDir data;
  const Outcome outcome = RunDemo(data, "-harbor " + harbor.Address());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  ExpectInOrder(outcome.output,
                {"net demo: connected to " + harbor.Address() + " as channel ",
                 "net demo: echo \"ahoy from the script\" (22 bytes)", "net demo: server time ",
                 "net demo: the server closed the connection; channel removed"});
}

TEST(NetDemoHost, WithoutAHarborTheDemoSaysSoAndTheHostRunsOn) {
  keelson::testing::TempDir data;
  const Outcome outcome = RunDemo(data, "");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("net demo: no -harbor HOST:PORT on the command line"), std::string::npos)
      << outcome.output;
}

}  // namespace
