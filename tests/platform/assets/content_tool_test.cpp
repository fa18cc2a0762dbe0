// The keelson-content program itself: exit codes and the messages a user reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/test_files.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

using keelson::testing::Outcome;

// Each call is a new process, so steps pass nothing to one another except through the files they
// leave.
Outcome RunTool(const std::string& arguments) {
  return keelson::testing::RunProgram(std::string(KEELSON_CONTENT_TOOL) + " " + arguments);
}

TEST(ContentTool, BuildVerifyListAndTheirFailures) {
  keelson::testing::TempDir temp;
  keelson::testing::WriteTestFile(temp / "src/bundle.js", "1");
  keelson::testing::WriteTestFile(temp / "src/config/item.json", "{}");
  // Gives the full path of a name in the temporary folder, used both in the arguments and in the
  // messages expected back.
  auto at = [&](const char* p) { return (temp / p).string(); };
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);  // read, it would block without end

  struct Step {
    std::string arguments;
    int exitCode;
    std::string output;  // expected somewhere in the output
  };
  // The order matters, as later steps use what earlier ones made: the first keygen writes k and
  // k.pub, the second must refuse to overwrite them, and verify and ls read the build in out. Exit
  // code 2 stands for a wrong command line and 1 for a command that failed at its work. The two
  // source files end up in separate bundles, main.zip and config.zip, hence '2 assets in 2
  // bundles'.
  const Step steps[] = {
      {"", 2, "usage:"},
      {"frobnicate", 2, "unknown command 'frobnicate'"},
      {"keygen " + at("k"), 0, "wrote"},
      {"keygen " + at("k"), 1, at("k") + " already exists"},
      {"build " + at("src") + " " + at("out"), 2, "usage: keelson-content build SRC OUT --key KEY"},
      {"build " + at("src") + " " + at("out") + " --key", 2, "option --key needs a value"},
      {"build " + at("src") + " " + at("out") + " --kee k", 2, "unknown option --kee"},
      {"build " + at("src") + " " + at("out") + " --key " + at("k.pub"), 1,
       "no Ed25519 private key in " + at("k.pub")},
      {"build " + at("src") + " " + at("out") + " --key " + at("fifo"), 1,
       "cannot read " + at("fifo") + ": it is not a regular file"},
      {"build " + at("src") + " " + at("out") + " --key " + at("src"), 1,
       "cannot read " + at("src") + ": it is a folder"},
      {"build " + at("missing") + " " + at("out") + " --key " + at("k"), 1,
       "content folder " + at("missing") + " does not exist"},
      {"build " + at("src") + " " + at("out") + " --key " + at("k") + " --id demo", 0,
       "built catalog demo: 2 assets in 2 bundles"},
      {"verify " + at("out") + " --pub " + at("k.pub"), 0, "verified"},
      {"verify " + at("out/catalog.json") + " --pub " + at("k.pub"), 0, "verified"},
      {"ls " + at("out"), 0,
       "asset Config_item.json text config.zip:config/item.json name=item labels=Config"},
      {"ls " + at("src"), 1, "no " + at("src/catalog.json")},
      {"keygen " + at("k2"), 0, "wrote"},
      {"verify " + at("out") + " --pub " + at("k2.pub"), 1,
       "the catalog signature does not verify against the public key"},
  };
  for (const auto& step : steps) {
    Outcome outcome = RunTool(step.arguments);
    EXPECT_EQ(outcome.exitCode, step.exitCode) << step.arguments << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(step.output), std::string::npos) << step.arguments << "\n"
                                                                   << outcome.output;
  }
  // The private key must be readable and writable by its owner and closed to everyone else, mode
  // 0600. The mask keeps the ordinary permission bits and drops the others.
  EXPECT_EQ(std::filesystem::status(temp / "k").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Done after the steps, which need the build intact. The catalog and its signature are
  // untouched, so the failure has to come from checking the bundle itself, whose new text is 8
  // bytes long.
  keelson::testing::WriteTestFile(temp / "out/bundles/main.zip", "tampered");
  Outcome tampered = RunTool("verify " + at("out") + " --pub " + at("k.pub"));
  EXPECT_EQ(tampered.exitCode, 1);
  EXPECT_NE(tampered.output.find("bundle main.zip has 8 bytes"), std::string::npos) << tampered.output;
}

}  // namespace
