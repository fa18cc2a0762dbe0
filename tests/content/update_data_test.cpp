// ResourceManager.UpdateData against a content server on loopback, by its log lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/resource_manager.h"
#include "fixtures/content_fixture.h"
#include "fixtures/http_test_server.h"
#include "platform/assets/content_builder.h"
#include "platform/assets/sha256.h"
#include "two_asset_source.h"

namespace Keelson {
namespace {

using keelson::assets::BuildContent;
using keelson::assets::ContentSystem;
using keelson::assets::SigningKey;

class UpdateDataTest : public keelson::testing::ContentTest {
 protected:
  // App and served folder start out identical, and a test that wants an update changes the served
  // one afterwards. Install takes over `system_`, so from here on the tests reach the content
  // through the static calls of ResourceManager.
  void SetUp() override {
    keelson::testing::WriteTwoAssetSource(temp_ / "src");
    BuildContent(temp_ / "src", temp_ / "app", key_);
    // The server starts with the very same build: a second one would carry another build time.
    std::filesystem::copy(temp_ / "app", temp_ / "served", std::filesystem::copy_options::recursive);
    server_ = std::make_unique<keelson::testing::HttpTestServer>(temp_ / "served");
    StartContent(temp_ / "app", server_->BaseUrl(), key_.PublicPem());
    ContentSystem::Install(std::move(system_));
  }
  // Undoes the Install of SetUp, so that the next test can install a system of its own.
  void TearDown() override { ContentSystem::Uninstall(); }

  // Runs one update to its end and returns what it logged. The log is cleared first, so lines from
  // SetUp or an earlier run are not in the result. A faulted task would throw from Result(), so
  // this serves runs that end with true or false.
  std::vector<std::string> RunUpdate(bool expected) {
    log_.Clear();
    auto task = ResourceManager::UpdateData();
    AwaitTask(task);
    EXPECT_EQ(task.Result(), expected);
    return log_.Texts(keelson::engine::LogType::Log);
  }

  SigningKey key_ = SigningKey::Generate();
  std::unique_ptr<keelson::testing::HttpTestServer> server_;
};

TEST_F(UpdateDataTest, NoUpdatedCatalog) {
  EXPECT_EQ(RunUpdate(true), (std::vector<std::string>{"checkUpdateState:Succeeded", "checkUpDatedata ok"}));
}

TEST_F(UpdateDataTest, UpdatedCatalogThatNeedsNothingNew) {
  // Same files, another build time: a new catalog whose bundles are all shipped already.
  Write("served/catalog.json", keelson::testing::ReadTestFile(temp_ / "served/catalog.json") + " ");
  // The signature and the hash below are computed from the catalog file as it now stands, so the
  // catalog has to be written first. The added blank changes its bytes, and with them both values,
  // but not what the JSON says.
  Write("served/catalog.sig", key_.SignHex(keelson::testing::ReadTestFile(temp_ / "served/catalog.json")));
  Write("served/catalog.hash",
        keelson::assets::Sha256Hex(keelson::testing::ReadTestFile(temp_ / "served/catalog.json")));
  // With no bundle to fetch, the "update:", size and "download bundle finish" lines are all
  // absent.
  EXPECT_EQ(RunUpdate(true),
            (std::vector<std::string>{"checkUpdateState:Succeeded", "download catalogs start",
                                      "download catalogs finish", "checkUpDatedata ok"}));
}

TEST_F(UpdateDataTest, LocatorWithKeysAAndBAndBytesToFetch) {
  Write("src/b.txt", "b2");
  BuildContent(temp_ / "src", temp_ / "served", key_);
  auto size = std::filesystem::file_size(temp_ / "served/bundles/b.zip");
  EXPECT_EQ(RunUpdate(true),
            (std::vector<std::string>{"checkUpdateState:Succeeded", "download catalogs start",
                                      "download catalogs finish", "update:AB",
                                      "downloads size\xEF\xBC\x9A" + std::to_string(size),
                                      "download bundle finish", "checkUpDatedata ok"}));
  // Loading B after the update shows that the new catalog and bundle are in use, not merely
  // downloaded.
  auto text = ResourceManager::LoadTextAsset("B");
  AwaitTask(text);
  EXPECT_EQ(text.Result()->Text(), "b2");
}

TEST_F(UpdateDataTest, FailingCheckGivesFalseAndNothingElse) {
  server_->Stop();
  EXPECT_EQ(RunUpdate(false), std::vector<std::string>{"checkUpdateState:Failed"});
}

TEST_F(UpdateDataTest, FailedDownloadEndsTheTaskWithItsFailure) {
  Write("src/b.txt", "b2");
  BuildContent(temp_ / "src", temp_ / "served", key_);
  std::string bundle = keelson::testing::ReadTestFile(temp_ / "served/bundles/b.zip");
  bundle[bundle.size() / 2] ^= 0x7F;
  Write("served/bundles/b.zip", bundle);
  // RunUpdate is not used here, since its call of Result() would throw out of the test.
  log_.Clear();
  auto task = ResourceManager::UpdateData();
  AwaitTask(task);
  ASSERT_TRUE(task.IsFaulted());
  // The assertion above has made sure that the task is faulted, so Result() throws and the
  // handler's check is reached.
  try {
    task.Result();
  } catch (const keelson::assets::ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("bundle b.zip does not match the SHA-256"), std::string::npos)
        << e.what();
  }
  auto lines = log_.Texts(keelson::engine::LogType::Log);
  ASSERT_FALSE(lines.empty());
  // The size line being last means that neither "download bundle finish" nor "checkUpDatedata ok"
  // was logged.
  EXPECT_EQ(lines.back().rfind("downloads size", 0), 0u);  // the log shows how far it came
}

}  // namespace
}  // namespace Keelson
