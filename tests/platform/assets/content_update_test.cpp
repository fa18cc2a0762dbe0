// The remote update end to end: content built and signed, served over HTTP on loopback, detected,
// verified, downloaded and used; and every way it can go wrong leaving the cache as it was.
#include <gtest/gtest.h>

#include <random>

#include "fixtures/content_fixture.h"
#include "fixtures/http_test_server.h"
#include "platform/assets/content_builder.h"
#include "platform/assets/sha256.h"

namespace keelson::assets {
namespace {

namespace fs = std::filesystem;

// Each test works on folders under temp_: src is the source, app the shipped build, served what
// the HTTP server gives out, and cache what the content system keeps between starts. The first
// path segment decides the bundle: bundle.js goes to main.zip, config/item.json to config.zip and
// music/theme.bin to music.zip. The helpers run one operation to its end and copy its result out,
// so that a test reads as a plain sequence of steps.
class ContentUpdateTest : public testing::ContentTest {
 protected:
  void SetUp() override {
    Write("src/bundle.js", "version 1");
    Write("src/config/item.json", "{}");
    BuildContent(temp_ / "src", temp_ / "app", key_);  // shipped with the application
    // The server starts with the very same build: a second one would carry another build time.
    fs::copy(temp_ / "app", temp_ / "served", fs::copy_options::recursive);
    // The server must exist before Restart, which asks it for its base URL.
    server_ = std::make_unique<testing::HttpTestServer>(temp_ / "served");
    Restart();
  }

  // Starts the content system again over the same app and cache folders, as a new run of the
  // application would. An empty publicKey stands for the fixture's own key, so a start without any
  // key has to call StartContent directly.
  void Restart(std::string publicKey = "") {
    StartContent(temp_ / "app", server_->BaseUrl(), publicKey.empty() ? key_.PublicPem() : publicKey);
  }

  // A new version on the server: a changed script and a large new bundle.
  void PublishVersion2() {
    Write("src/bundle.js", "version 2");
    // The fixed seed gives the same bytes on each run. Random bytes hardly compress, so music.zip
    // stays near 400,000 bytes, and the tests can damage it at offset 1000 or cut it in half.
    std::mt19937 random(3);
    std::string noise(400000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    Write("src/music/theme.bin", noise);
    // Built into served alone and signed with the same key; app keeps version 1, which is what the
    // tests fall back to.
    BuildContent(temp_ / "src", temp_ / "served", key_);
  }

  // The served catalog again, re-signed with its build time moved by `seconds`.
  void RepublishBuiltAt(int64_t seconds) {
    // The JSON is serialised once, and the signature and the hash are both taken over that one
    // string. They cover it without a line break; the break is added to the .sig and .hash files
    // alone.
    SignedCatalog served = SignedCatalog::ReadFolder(temp_ / "served");
    served.catalog.builtAt += seconds;
    std::string json = served.catalog.ToJson();
    Write("served/catalog.json", json);
    Write("served/catalog.sig", key_.SignHex(json) + "\n");
    Write("served/catalog.hash", Sha256Hex(json) + "\n");
  }

  // Loads the script through the catalog in use, so its text tells which version is active. The
  // text is copied before the release, and a failed load gives an empty string after recording the
  // failure.
  std::string ScriptText() {
    auto op = Content().LoadAssetAsync<TextAsset>("bundle.js");
    Await(op);
    EXPECT_EQ(op.Status(), OperationStatus::Succeeded) << op.Error();
    std::string text = op.Result() ? op.Result()->Text() : "";
    Content().Release(op);
    return text;
  }

  // Returns the ids of the catalogs that differ from the server's, empty when there is nothing to
  // update. The ids are copied out before the operation is released.
  std::vector<std::string> Check() {
    auto op = Content().CheckForCatalogUpdates(false);
    Await(op);
    EXPECT_EQ(op.Status(), OperationStatus::Succeeded) << op.Error();
    auto ids = op.Result();
    Content().Release(op);
    return ids;
  }

  // Success is not expected here, because the refusal tests need the failure: they get an empty
  // list and read the reason through `error`, which is empty after a success.
  std::vector<ResourceLocator> Update(const std::vector<std::string>& ids, std::string* error = nullptr) {
    auto op = Content().UpdateCatalogs(ids, false);
    Await(op);
    if (error) *error = op.Error();
    auto locators = op.Result();
    Content().Release(op);
    return locators;
  }

  // The bytes still to be fetched for these keys: 0 once their bundles are shipped or cached.
  int64_t DownloadSize(const std::vector<std::string>& keys) {
    auto op = Content().GetDownloadSizeAsync(keys);
    Await(op);
    EXPECT_EQ(op.Status(), OperationStatus::Succeeded) << op.Error();
    return op.Result();
  }

  // Returns an empty string on success and the error text otherwise. Progress has to reach 1.0
  // either way, so a failed download does not leave a progress bar hanging.
  std::string Download(const std::vector<std::string>& keys) {
    auto op = Content().DownloadDependenciesAsync(keys, MergeMode::Union, false);
    Await(op);
    std::string error = op.Status() == OperationStatus::Succeeded ? "" : op.Error();
    EXPECT_FLOAT_EQ(op.PercentComplete(), 1.0f);
    Content().Release(op);
    return error;
  }

  // Covers the stored catalogs and the finished bundles but not cache/downloads, so a partial file
  // kept for resuming does not count as a change.
  std::string CacheSnapshot() {
    return testing::Snapshot(temp_ / "cache/catalogs") + testing::Snapshot(temp_ / "cache/bundles");
  }

  // GoogleTest makes a new fixture object for each test, so each test has its own key pair, ready
  // before SetUp signs with it.
  SigningKey key_ = SigningKey::Generate();
  std::unique_ptr<testing::HttpTestServer> server_;
};

TEST_F(ContentUpdateTest, NoUpdateWhenTheServerHasTheSameCatalog) {
  EXPECT_TRUE(Check().empty());
  // An ASSERT, since the next line indexes the first locator.
  ASSERT_EQ(Content().ResourceLocators().size(), 1u);
  EXPECT_EQ(DownloadSize(Content().ResourceLocators()[0].Keys), 0);
  EXPECT_EQ(ScriptText(), "version 1");
}

TEST_F(ContentUpdateTest, UpdateIsDetectedVerifiedDownloadedAndUsedAndSurvivesARestart) {
  PublishVersion2();
  EXPECT_EQ(Check(), std::vector<std::string>{"main"});
  EXPECT_EQ(ScriptText(), "version 1");  // nothing switches before the update

  auto locators = Update({"main"});
  ASSERT_EQ(locators.size(), 1u);
  EXPECT_EQ(locators[0].LocatorId, "main");
  const auto& keys = locators[0].Keys;
  EXPECT_NE(std::find(keys.begin(), keys.end(), "music/theme.bin"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "JS"), keys.end());

  // Two bundles make up the update: main.zip, whose script changed, and music.zip, which is new.
  int64_t expected = static_cast<int64_t>(fs::file_size(temp_ / "served/bundles/main.zip") +
                                          fs::file_size(temp_ / "served/bundles/music.zip"));
  EXPECT_EQ(DownloadSize(keys), expected);  // config.zip is unchanged and shipped
  EXPECT_EQ(ScriptText(), "version 1");     // until its new bundle is here

  EXPECT_EQ(Download(keys), "");
  EXPECT_EQ(DownloadSize(keys), 0);
  EXPECT_EQ(ScriptText(), "version 2");
  EXPECT_TRUE(Check().empty());

  server_->Stop();  // the next run works from the cache alone
  Restart();
  EXPECT_EQ(ScriptText(), "version 2");
}

TEST_F(ContentUpdateTest, TamperedBundleIsRejectedAndTheCacheStaysAsItWas) {
  PublishVersion2();
  // The catalog is accepted before the bundle is damaged, so the hash it holds is that of the good
  // file.
  auto keys = Update({"main"})[0].Keys;
  std::string bytes = testing::ReadTestFile(temp_ / "served/bundles/music.zip");
  // One flipped bit leaves the length as it was, so a size check would not notice; the hash has
  // to.
  bytes[1000] ^= 0x01;
  Write("served/bundles/music.zip", bytes);
  std::string before = CacheSnapshot();

  log_.Clear();
  std::string error = Download({"music/theme.bin"});
  EXPECT_NE(error.find("bundle music.zip does not match the SHA-256 its catalog gives"), std::string::npos)
      << error;
  // The failure is logged once, with the same text that the operation reports.
  EXPECT_EQ(log_.Texts(engine::LogType::Error), std::vector<std::string>{error});
  EXPECT_EQ(CacheSnapshot(), before);
  // The rejected bytes do not count as downloaded: the bundle is still to be fetched.
  EXPECT_GT(DownloadSize({"music/theme.bin"}), 0);
}

TEST_F(ContentUpdateTest, AFailedDownloadKeepsTheContentThereWasUntilTheUpdateArrives) {
  PublishVersion2();
  const std::string good = testing::ReadTestFile(temp_ / "served/bundles/main.zip");
  std::string tampered = good;
  tampered[tampered.size() / 2] ^= 0x5A;
  Write("served/bundles/main.zip", tampered);
  // Taken before Update, unlike the snapshot in the test above, so the later comparison also shows
  // that accepting a catalog does not store it.
  const std::string catalogsBefore = testing::Snapshot(temp_ / "cache/catalogs");

  auto keys = Update({"main"})[0].Keys;
  EXPECT_NE(Download(keys), "");
  EXPECT_EQ(ScriptText(), "version 1");
  // Its bundle did arrive, but an update is all or nothing: what only the new catalog has is not there.
  auto arrived = Content().LoadAssetAsync<BytesAsset>("music/theme.bin");
  Await(arrived);
  EXPECT_EQ(arrived.Status(), OperationStatus::Failed);
  EXPECT_EQ(arrived.Error(), "no asset has the key 'music/theme.bin'");

  // The update is not kept: the next start runs the old content and finds the update again.
  EXPECT_EQ(testing::Snapshot(temp_ / "cache/catalogs"), catalogsBefore);
  // The server still has the damaged main.zip here, so version 1 must come from what was kept
  // locally.
  Restart();
  EXPECT_EQ(ScriptText(), "version 1");
  EXPECT_EQ(Check(), std::vector<std::string>{"main"});

  // Putting the good bytes back is enough: the signed catalog did not change, and its hash matches
  // them again.
  Write("served/bundles/main.zip", good);
  keys = Update({"main"})[0].Keys;
  EXPECT_EQ(Download(keys), "");
  EXPECT_EQ(ScriptText(), "version 2");
  Restart();
  EXPECT_EQ(ScriptText(), "version 2");
  EXPECT_TRUE(Check().empty());
}

TEST_F(ContentUpdateTest, TheUpdatedCatalogIsStoredOnlyOnceEveryBundleIsCached) {
  PublishVersion2();
  auto keys = Update({"main"})[0].Keys;
  SignedCatalog served = SignedCatalog::ReadFolder(temp_ / "served");
  // A reference into served.catalog, so `served` has to outlive it.
  const BundleInfo& music = *served.catalog.FindBundle("music.zip");
  const std::string catalogsBefore = testing::Snapshot(temp_ / "cache/catalogs");
  // Holds main.zip back from its first byte while music.zip can finish, which opens the window
  // between one cached bundle and all of them.
  server_->HoldAfter("/bundles/main.zip", 0);

  auto op = Content().DownloadDependenciesAsync(keys, MergeMode::Union, false);
  // Cached bundles are named by their SHA-256, so a file of this name means that music.zip has
  // been admitted.
  ASSERT_TRUE(testing::FramesUntil(
      [&] { Frames(1); }, [&] { return fs::exists(temp_ / "cache/bundles" / (music.sha256 + ".zip")); }))
      << "music.zip did not arrive while main.zip was held";
  // One more frame gives a catalog stored too early the chance to show up before the checks below.
  Frames(1);
  EXPECT_FALSE(op.State()->IsDone());
  EXPECT_EQ(testing::Snapshot(temp_ / "cache/catalogs"), catalogsBefore);

  // Must come before Await, as the download cannot end while main.zip is held.
  server_->ReleaseHeld();
  Await(op);
  EXPECT_EQ(op.Status(), OperationStatus::Succeeded) << op.Error();
  Content().Release(op);
  // The stored form is the signature in hex, a line break, then the JSON exactly as served,
  // because the signature is checked over those very bytes.
  EXPECT_EQ(testing::ReadTestFile(temp_ / "cache/catalogs/main.catalog"),
            served.signatureHex + "\n" + served.json);
}

TEST_F(ContentUpdateTest, CatalogWithABadSignatureIsRejectedAndNothingSwitches) {
  PublishVersion2();
  // A well-formed signature over the right text, but by a key that is not trusted, so nothing
  // short of verifying it can tell.
  Write("served/catalog.sig",
        SigningKey::Generate().SignHex(testing::ReadTestFile(temp_ / "served/catalog.json")));
  std::string before = CacheSnapshot();
  std::string error;
  EXPECT_TRUE(Update({"main"}, &error).empty());
  EXPECT_NE(error.find("the catalog signature does not verify against the trusted public key"),
            std::string::npos)
      << error;
  EXPECT_EQ(CacheSnapshot(), before);
  EXPECT_EQ(ScriptText(), "version 1");
  EXPECT_EQ(Check(), std::vector<std::string>{"main"});  // still out of date
}

TEST_F(ContentUpdateTest, ServerGoingAwayMidDownloadFailsCleanlyAndTheNextAttemptResumes) {
  PublishVersion2();
  auto keys = Update({"main"})[0].Keys;
  uint64_t size = fs::file_size(temp_ / "served/bundles/music.zip");
  // The connection breaks after half of the file, which leaves a partial download to resume from.
  server_->DropAfter("/bundles/music.zip", size / 2);
  std::string before = testing::Snapshot(temp_ / "cache/bundles");

  std::string error = Download({"music/theme.bin"});
  EXPECT_NE(error.find("the download of the dependencies failed: download of " + server_->BaseUrl() +
                       "/bundles/music.zip failed after " + std::to_string(size / 2)),
            std::string::npos)
      << error;
  // The half that arrived is not among the finished bundles.
  EXPECT_EQ(testing::Snapshot(temp_ / "cache/bundles"), before);

  EXPECT_EQ(Download({"music/theme.bin"}), "");
  auto requests = server_->Requests();
  EXPECT_EQ(requests.back().path, "/bundles/music.zip");
  // Byte ranges count from 0, so the first missing byte has the number of bytes already held: with
  // 200,000 bytes on disk the request is "bytes=200000-".
  EXPECT_EQ(requests.back().range, "bytes=" + std::to_string(size / 2) + "-");
  EXPECT_EQ(DownloadSize({"music/theme.bin"}), 0);
}

TEST_F(ContentUpdateTest, RefusesWhatCannotBeVerifiedOrReached) {
  PublishVersion2();
  // Started without a public key, which Restart cannot do. The update is refused, because a
  // catalog from the server could not be verified.
  StartContent(temp_ / "app", server_->BaseUrl());
  std::string error;
  EXPECT_TRUE(Update({"main"}, &error).empty());
  EXPECT_EQ(error,
            "no trusted public key is set: catalogs from " + server_->BaseUrl() + " cannot be verified");

  Restart();
  EXPECT_TRUE(Update({"other"}, &error).empty());
  EXPECT_EQ(error, "no built catalog 'other' is loaded");

  server_->Stop();
  // Called directly, since the Check helper expects success.
  auto check = Content().CheckForCatalogUpdates(false);
  Await(check);
  EXPECT_EQ(check.Status(), OperationStatus::Failed);
  // rfind with position 0 tests for a prefix; the network error that follows it is left open.
  EXPECT_EQ(check.Error().rfind(
                "the catalog update check failed: GET " + server_->BaseUrl() + "/catalog.hash failed", 0),
            0u)
      << check.Error();
  EXPECT_TRUE(check.Result().empty());
}

TEST_F(ContentUpdateTest, AnOlderCatalogIsRefusedUnlessGoingBackIsAllowed) {
  PublishVersion2();
  // An hour back puts the served catalog before the shipped one, which SetUp built moments ago.
  RepublishBuiltAt(-3600);
  // Version 2 may have been built a second after the one in use: take both times as they are.
  const int64_t served = SignedCatalog::ReadFolder(temp_ / "served").catalog.builtAt;
  const int64_t inUse = SignedCatalog::ReadFolder(temp_ / "app").catalog.builtAt;
  // The check reports a catalog that differs, whichever is older; the order in time is judged by
  // the update.
  EXPECT_EQ(Check(), std::vector<std::string>{"main"});
  log_.Clear();
  std::string error;
  EXPECT_TRUE(Update({"main"}, &error).empty());
  std::string expected = "the content server's catalog main was built ";
  EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
  // The message is matched in pieces around the two build times, with the raw seconds in brackets;
  // the written-out dates are not compared.
  EXPECT_NE(error.find("(" + std::to_string(served) + "), before the one in use, built "),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("(" + std::to_string(inUse) + "): it is refused"), std::string::npos) << error;
  // A refused older catalog is logged as a warning, whereas a tampered bundle is logged as an
  // error.
  EXPECT_EQ(log_.Texts(engine::LogType::Warning), std::vector<std::string>{error});
  EXPECT_EQ(ScriptText(), "version 1");

  // Filled in by hand because Restart has no way to allow going back. The very catalog refused
  // above is then accepted.
  ContentSettings settings;
  settings.contentPath = temp_ / "app";
  settings.serverUrl = server_->BaseUrl();
  settings.trustedPublicKeyPem = key_.PublicPem();
  settings.allowCatalogDowngrade = true;
  StartContent(settings);
  EXPECT_EQ(Download(Update({"main"})[0].Keys), "");
  EXPECT_EQ(ScriptText(), "version 2");
}

TEST_F(ContentUpdateTest, UnfinishedDownloadsThatNoCatalogNeedsAreRemovedAtStart) {
  // Partial downloads are named by the hash of the bundle they belong to, which is how the
  // start-up clean-up tells needed from stale.
  std::string needed = SignedCatalog::ReadFolder(temp_ / "app").catalog.bundles[0].sha256;
  Write("cache/downloads/" + needed + ".part", "half");
  // 64 letters e have the form of a SHA-256 in hex but belong to no bundle here.
  Write("cache/downloads/" + std::string(64, 'e') + ".part", "left by an older catalog");
  Restart();
  // Cleared after Restart and before InitializeAsync, so the warning expected below must come from
  // the initialisation.
  log_.Clear();
  Await(Content().InitializeAsync());
  // Kept, so that a later download can resume from it.
  EXPECT_TRUE(fs::exists(temp_ / "cache/downloads" / (needed + ".part")));
  EXPECT_FALSE(fs::exists(temp_ / "cache/downloads" / (std::string(64, 'e') + ".part")));
  EXPECT_EQ(log_.Texts(engine::LogType::Warning),
            std::vector<std::string>{"removed 1 unfinished download that the catalog in use does not need"});
}

TEST_F(ContentUpdateTest, ACachedCatalogThatNoLongerVerifiesIsIgnored) {
  PublishVersion2();
  EXPECT_EQ(Download(Update({"main"})[0].Keys), "");
  std::string stored = testing::ReadTestFile(temp_ / "cache/catalogs/main.catalog");
  // The replacement has the same length and leaves the JSON well formed, so the signature is what
  // gives the edit away.
  stored.replace(stored.find("music/theme.bin"), 5, "MUSIC");  // edited on disk, signature kept
  Write("cache/catalogs/main.catalog", stored);
  Restart();
  // The cached catalog is judged when content is first used, not in Restart, so clearing here does
  // not lose the warning.
  log_.Clear();
  EXPECT_EQ(ScriptText(), "version 1");  // the shipped catalog
  auto warnings = log_.Texts(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "the cached catalog is ignored: cached catalog main: the catalog signature does not verify "
            "against the trusted public key");
}

}  // namespace
}  // namespace keelson::assets
