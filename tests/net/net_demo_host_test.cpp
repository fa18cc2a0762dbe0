// The demo as `make run` runs it: the host on the demo content, told where keelson-harbor listens
// with -harbor, talks to a real keelson-harbor through the script's channel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "harbor_process.h"
#include "support/temp_dir.h"

namespace {

struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr together
};

// The host on the demo content for two seconds of frames, its stored data in `data`.
Outcome RunDemo(const keelson::testing::TempDir& data, const std::string& switches) {
  const std::string command = "env XDG_DATA_HOME='" + data.Path().string() +
                              "' '" KEELSON_HOST "' run --content '" +
                              KEELSON_DEMO_CONTENT "' --frames 480 --fps 240 " + switches + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, "cannot start " + command};
  std::string output;
  std::array<char, 4096> buffer{};
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

void ExpectInOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t from = 0;
  for (const auto& line : lines) {
    const size_t at = output.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing, or out of order: \"" << line << "\"\n" << output;
    from = at + line.size();
  }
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
