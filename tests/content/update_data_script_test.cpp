// ResourceManager.UpdateData called from script, against a content server on loopback.
#include "content_bindings_fixture.h"
#include "fixtures/http_test_server.h"
#include "platform/assets/content_builder.h"
#include "two_asset_source.h"

namespace Keelson {
namespace {

using keelson::assets::BuildContent;
using keelson::assets::SigningKey;
using keelson::engine::LogType;

// Built content with two assets A and B in bundles of their own; the server serves a second build.
class UpdateDataFromScript : public testing::ContentBindingsTest {
 protected:
  // The order of these steps sets up the update: the app folder is built while b.txt holds "b1",
  // and the served folder after it becomes "b2", so the two builds differ in the content of B
  // alone. The server has to exist before StartContent, which takes its address.
  void SetUp() override {
    keelson::testing::WriteTwoAssetSource(temp_ / "src");
    BuildContent(temp_ / "src", temp_ / "app", key_);
    Write("src/b.txt", "b2");
    BuildContent(temp_ / "src", temp_ / "served", key_);
    server_ = std::make_unique<keelson::testing::HttpTestServer>(temp_ / "served");
    StartContent(temp_ / "app", server_->BaseUrl(), key_.PublicPem());
    Start(&RegisterContentTypes);
    Eval("var RM = native.Keelson.ResourceManager;");
  }

  // Signs both builds. StartContent gets the public half, so a catalog from the second build can
  // be verified by the content that was started from the first.
  SigningKey key_ = SigningKey::Generate();
  std::unique_ptr<keelson::testing::HttpTestServer> server_;
};

TEST_F(UpdateDataFromScript, AnUpdateIsFoundDownloadedAndUsed) {
  EXPECT_EQ(Resolve("const before = await RM.LoadTextAsset('B'); const old = before.text;"
                    "RM.ReleaseAddressGO(before);"
                    "const updated = await RM.UpdateData();"
                    "const after = await RM.LoadTextAsset('B'); const result = [old, updated, after.text];"
                    "RM.ReleaseAddressGO(after); return result;"),
            "b1,true,b2");
  const auto lines = Lines(LogType::Log);
  // "update:AB" joins both keys of the new catalog although just B changed, while the size is that
  // of b.zip alone, because bundle a is the same in both builds.
  const std::vector<std::string> expected{
      "checkUpdateState:Succeeded",
      "download catalogs start",
      "download catalogs finish",
      "update:AB",
      "downloads size\xEF\xBC\x9A" +
          std::to_string(std::filesystem::file_size(temp_ / "served/bundles/b.zip")),
      "download bundle finish",
      "checkUpDatedata ok"};
  EXPECT_EQ(lines, expected);
  // A second run finds nothing new.
  EXPECT_EQ(Resolve("return await RM.UpdateData();"), "true");
  EXPECT_EQ(Lines(LogType::Log).back(), "checkUpDatedata ok");
}

TEST_F(UpdateDataFromScript, AFailingCheckResolvesFalse) {
  // The content was started while the server was still up, so what fails here is the check made by
  // UpdateData. It resolves to false instead of rejecting, and logs no step after the check.
  server_->Stop();
  EXPECT_EQ(Resolve("return await RM.UpdateData();"), "false");
  EXPECT_EQ(Lines(LogType::Log), std::vector<std::string>{"checkUpdateState:Failed"});
}

TEST_F(UpdateDataFromScript, ATamperedBundleRejectsAndLeavesTheCacheAsItWas) {
  std::string bundle = keelson::testing::ReadTestFile(temp_ / "served/bundles/b.zip");
  // XOR with a nonzero value is sure to change the byte and keeps the file's length. The served
  // catalog is left alone, so it still lists the hash of the unchanged bundle.
  bundle[bundle.size() / 2] ^= 0x7F;
  Write("served/bundles/b.zip", bundle);
  const std::string before = keelson::testing::Snapshot(temp_ / "cache/bundles");
  const std::string message = Reject("await RM.UpdateData();");
  EXPECT_NE(message.find("bundle b.zip does not match the SHA-256"), std::string::npos) << message;
  // Searching backwards from position 0 can match at the start and nowhere else, so this asks
  // whether the message begins with the prefix.
  EXPECT_EQ(message.rfind(keelson::js::kNativeErrorPrefix, 0), 0u) << message;
  EXPECT_EQ(keelson::testing::Snapshot(temp_ / "cache/bundles"), before);
  // Nothing unverified is used: B stays on the verified bundle it had until its new one arrives.
  EXPECT_EQ(Resolve("const b = await RM.LoadTextAsset('B'); const text = b.text;"
                    "RM.ReleaseAddressGO(b); return text;"),
            "b1");
}

}  // namespace
}  // namespace Keelson
