/*
 * Exercises catalog and bundle downloads against small HTTP and TLS servers run by the tests
 * themselves. A fixture builds signed content into a served folder, points a RemoteContent at it
 * and downloads into a cache in the same temporary directory, so each expected value can be
 * computed from the served files or the built catalog. The tests then disturb one side, by
 * cutting, slowing, altering or holding a transfer, and look at the error text, the kept part and
 * the cache. The parallel tests run the download on a second thread and must release held
 * transfers before joining it.
 */
#include "platform/assets/remote_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "fixtures/http_test_server.h"
#include "fixtures/test_files.h"
#include "fixtures/tls_test_server.h"
#include "platform/assets/content_builder.h"
#include "platform/assets/content_error.h"
#include "platform/assets/sha256.h"
#include "support/frames_until.h"
#include "support/temp_dir.h"

namespace keelson::assets {
namespace {

namespace fs = std::filesystem;

// A content server over a built folder, and an empty cache.
class RemoteContentTest : public ::testing::Test {
 protected:
  // Builds the served folder before the server and the client, which both depend on it. The
  // catalog that BuildContent returns stays in memory as the expected value for what is fetched
  // later.
  void SetUp() override {
    testing::WriteTestFile(temp / "src/bundle.js", "console.log('hi')");
    // Incompressible, so that the bundle stays large enough to cut part-way.
    std::mt19937 random(7);
    // The generator has a fixed seed, so the same 600000 bytes come out on each run and a failure
    // can be repeated.
    std::string noise(600000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    testing::WriteTestFile(temp / "src/data/blob.bin", noise);
    catalog = BuildContent(temp / "src", temp / "served", key);
    server = std::make_unique<testing::HttpTestServer>(temp / "served");
    remote = std::make_unique<RemoteContent>(server->BaseUrl(), HttpSettings{});
  }
  // The source folder src/data becomes the bundle data.zip, which holds the large noise file.
  const BundleInfo& DataBundle() const { return *catalog.FindBundle("data.zip"); }
  // A catalog check's deadline as the settings give it.
  static Deadline CheckDeadline() { return HttpSettings{}.CatalogDeadlineFromNow(); }

  // The order of these members matters: trusted is made from key, and cache from temp, so each
  // must stay below what it uses. Destruction runs the other way, which leaves the directory in
  // place until the server, the client and the cache are gone.
  testing::TempDir temp;
  SigningKey key = SigningKey::Generate();
  VerifyKey trusted = VerifyKey::FromPem(key.PublicPem(), "test");
  Catalog catalog;
  std::unique_ptr<testing::HttpTestServer> server;
  std::unique_ptr<RemoteContent> remote;
  ContentCache cache{temp / "cache"};
};

// The published hash is the SHA-256 of catalog.json byte for byte, so it is compared with a digest
// of the served file and not of the parsed catalog.
TEST_F(RemoteContentTest, FetchesHashAndVerifiedCatalog) {
  EXPECT_EQ(remote->FetchCatalogHash(CheckDeadline()),
            Sha256Hex(testing::ReadTestFile(temp / "served/catalog.json")));
  SignedCatalog fetched = remote->FetchCatalog(trusted, CheckDeadline());
  EXPECT_EQ(fetched.catalog.ToJson(), catalog.ToJson());
}

TEST_F(RemoteContentTest, ForeignSignatureIsRejectedBeforeParsing) {
  SigningKey other = SigningKey::Generate();
  // The catalog itself stays unchanged and correctly formed. A valid signature by another key is
  // then the sole reason to refuse it.
  testing::WriteTestFile(temp / "served/catalog.sig",
                         other.SignHex(testing::ReadTestFile(temp / "served/catalog.json")));
  try {
    remote->FetchCatalog(trusted, CheckDeadline());
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find(
                  "catalog.json: the catalog signature does not verify against the trusted public key"),
              std::string::npos)
        << e.what();
  }
  // Now the reverse: the trusted key signs exactly the bytes served, so the signature holds and
  // the refusal has to come from reading the JSON.
  testing::WriteTestFile(temp / "served/catalog.json", "{ not json");
  testing::WriteTestFile(temp / "served/catalog.sig", key.SignHex("{ not json"));
  // Signed but malformed: still refused.
  EXPECT_THROW(remote->FetchCatalog(trusted, CheckDeadline()), ContentError);
}

TEST_F(RemoteContentTest, MissingFilesAndDeadServersAreNamed) {
  // The server still runs here, so the answer is a 404 and the message can name the address and
  // the status. Once it is stopped below there is no answer at all, and that must surface as the
  // same exception type.
  fs::remove(temp / "served/catalog.hash");
  try {
    remote->FetchCatalogHash(CheckDeadline());
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_EQ(std::string(e.what()), "GET " + server->BaseUrl() + "/catalog.hash answered HTTP 404");
  }
  server->Stop();
  EXPECT_THROW(remote->FetchCatalogHash(CheckDeadline()), ContentError);
}

TEST_F(RemoteContentTest, DroppedTransferKeepsThePartAndResumesWithARange) {
  const BundleInfo& bundle = DataBundle();
  // The state of the finished bundles before the cut, to show afterwards that a failed transfer
  // left nothing among them.
  auto before = testing::Snapshot(temp / "cache/bundles");
  // Integer division gives the cut point: a bundle of 600100 bytes would be cut after 200033. The
  // same expression is used for the error text, the size of the part and the range, so they have
  // to agree exactly.
  server->DropAfter("/bundles/data.zip", bundle.size / 3);
  uint64_t lastProgress = 0;
  try {
    remote->DownloadBundles({bundle}, cache, [&](uint64_t bytes) { lastProgress = bytes; });
    FAIL() << "a cut transfer succeeded";
  } catch (const ContentError& e) {
    EXPECT_NE(
        std::string(e.what()).find("download of " + server->BaseUrl() + "/bundles/data.zip failed after " +
                                   std::to_string(bundle.size / 3) + " of " + std::to_string(bundle.size)),
        std::string::npos)
        << e.what();
  }
  EXPECT_EQ(testing::Snapshot(temp / "cache/bundles"), before);
  EXPECT_FALSE(cache.HasBundle(bundle));
  EXPECT_EQ(fs::file_size(cache.PartialPath(bundle)), bundle.size / 3);
  EXPECT_EQ(lastProgress, bundle.size / 3);

  // The cut applied to one transfer, so this call can finish. Progress includes the bytes kept
  // from before: it ends at the full size of the bundle, not at the two thirds fetched now.
  remote->DownloadBundles({bundle}, cache, [&](uint64_t bytes) { lastProgress = bytes; });
  EXPECT_TRUE(cache.HasBundle(bundle));
  EXPECT_EQ(Sha256FileHex(cache.BundlePath(bundle)), bundle.sha256);
  EXPECT_EQ(lastProgress, bundle.size);
  EXPECT_FALSE(fs::exists(cache.PartialPath(bundle)));
  auto requests = server->Requests();
  // Guards the call to back() below, and shows that the second download did go to the server.
  ASSERT_GE(requests.size(), 2u);
  // The resumed request asks from the first missing byte, which is the size of the part because
  // offsets count from zero: 200033 bytes kept means "bytes=200033-".
  EXPECT_EQ(requests.back().range, "bytes=" + std::to_string(bundle.size / 3) + "-");
}

TEST_F(RemoteContentTest, ServerIgnoringTheRangeStartsTheFileOver) {
  const BundleInfo& bundle = DataBundle();
  server->DropAfter("/bundles/data.zip", 1000);
  EXPECT_THROW(remote->DownloadBundles({bundle}, cache, {}), ContentError);
  // The server now sends the whole file although a range is asked for. Appending that to the 1000
  // bytes already kept would give a wrong file, which the digest below would show.
  server->IgnoreRanges(true);
  remote->DownloadBundles({bundle}, cache, {});
  EXPECT_EQ(Sha256FileHex(cache.BundlePath(bundle)), bundle.sha256);
}

TEST_F(RemoteContentTest, TamperedBundleIsDiscardedAndNeverEntersTheCache) {
  // A copy of the catalog's entry, which keeps the original size and digest while the served file
  // changes underneath.
  BundleInfo bundle = DataBundle();
  std::string bytes = testing::ReadTestFile(temp / "served/bundles/data.zip");
  // XOR with a value other than zero is certain to change the byte, and the size stays the same,
  // so the digest alone can tell the two files apart.
  bytes[bytes.size() / 2] ^= 0x5A;  // same size, other content
  testing::WriteTestFile(temp / "served/bundles/data.zip", bytes);
  try {
    remote->DownloadBundles({bundle}, cache, {});
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("bundle data.zip does not match the SHA-256 its catalog gives"),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(cache.HasBundle(bundle));
  EXPECT_EQ(testing::Snapshot(temp / "cache/bundles"), "");
  // The part has to go as well. If it stayed, the next download would resume from wrong bytes and
  // could not match the digest.
  EXPECT_FALSE(fs::exists(cache.PartialPath(bundle)));

  testing::WriteTestFile(temp / "served/bundles/data.zip", bytes + "extra");
  EXPECT_THROW(remote->DownloadBundles({bundle}, cache, {}), ContentError);  // longer than the catalog says
  EXPECT_FALSE(cache.HasBundle(bundle));
}

TEST_F(RemoteContentTest, ASlowServerMeetsTheDeadlineAndTheLeastRate) {
  // Each limit is set low enough to be met within about a second. The rate of 1 << 20 is the
  // 1048576 bytes a second that the second error names, and the deadline of 1 is the "1 s" in the
  // first.
  HttpSettings impatient;
  impatient.catalogDeadlineSeconds = 1;
  impatient.minDownloadBytesPerSecond = 1 << 20;
  impatient.downloadGraceSeconds = 1;
  RemoteContent slow(server->BaseUrl(), impatient);
  // The catalog and the bundle are slowed alike but end under different rules: a fixed deadline
  // for the catalog, and a least average rate after a grace period for the bundle.
  server->Trickle("/catalog.json", std::chrono::milliseconds(20));
  server->Trickle("/bundles/data.zip", std::chrono::milliseconds(20));
  try {
    slow.FetchCatalog(trusted, impatient.CatalogDeadlineFromNow());
    FAIL() << "a trickled catalog arrived";
  } catch (const ContentError& e) {
    EXPECT_EQ(std::string(e.what()),
              "GET " + server->BaseUrl() + "/catalog.json: no whole answer within the catalog check's 1 s");
  }
  try {
    slow.DownloadBundles({DataBundle()}, cache, {});
    FAIL() << "a trickled bundle arrived";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("below the least average rate of 1048576 bytes a second"),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(cache.HasBundle(DataBundle()));
}

TEST_F(RemoteContentTest, StopEndsTheTransfer) {
  // The flag is set before the client exists, so the outcome does not depend on timing. It is
  // shared with the client, which lets an owner raise it from elsewhere while a transfer runs.
  auto stop = std::make_shared<std::atomic<bool>>(true);
  RemoteContent stopped(server->BaseUrl(), HttpSettings{}, stop);
  EXPECT_THROW(stopped.DownloadBundles({DataBundle()}, cache, {}), ContentError);
  EXPECT_THROW(stopped.FetchCatalogHash(CheckDeadline()), ContentError);
  EXPECT_FALSE(cache.HasBundle(DataBundle()));
}

TEST_F(RemoteContentTest, HttpsWithTheServersCertificateTrustedAndOnlyThen) {
  testing::TlsTestServer tls(temp / "served", temp.Path());
  HttpSettings trusting;
  // The server signs its own certificate, so the client has to be given that certificate as its
  // authority before the connection can succeed.
  trusting.caFile = tls.Certificate().string();
  RemoteContent secure(tls.BaseUrl(), trusting);
  EXPECT_EQ(secure.FetchCatalogHash(CheckDeadline()),
            Sha256Hex(testing::ReadTestFile(temp / "served/catalog.json")));
  EXPECT_EQ(secure.FetchCatalog(trusted, CheckDeadline()).catalog.ToJson(), catalog.ToJson());
  secure.DownloadBundles({DataBundle()}, cache, {});
  EXPECT_TRUE(cache.HasBundle(DataBundle()));

  // Same server and same request, but with default settings, so the missing authority is the one
  // difference that can cause the failure.
  RemoteContent untrusting(tls.BaseUrl(), HttpSettings{});
  try {
    untrusting.FetchCatalogHash(CheckDeadline());
    FAIL() << "a self-signed certificate was accepted";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
  }
}

// Six bundles of incompressible bytes on a server, downloaded on a thread of the test's own so that the
// test can watch the server while the transfers run.
class ParallelDownloadTest : public ::testing::Test {
 protected:
  // More than the four transfers that may run at once, so that two bundles have to wait and the
  // bound can be seen.
  static constexpr int kBundles = 6;
  static constexpr size_t kBundleBytes = 200000;

  void SetUp() override {
    std::mt19937 random(5);
    std::string noise(kBundleBytes, '\0');
    // The generator runs on from one bundle to the next, so each gets different bytes and a mix-up
    // between files would show in the digests. Each partN folder becomes a bundle of its own.
    for (int b = 0; b < kBundles; ++b) {
      for (char& c : noise) c = static_cast<char>(random());
      testing::WriteTestFile(temp / ("src/part" + std::to_string(b) + "/data.bin"), noise);
    }
    catalog = BuildContent(temp / "src", temp / "served", key);
    server = std::make_unique<testing::HttpTestServer>(temp / "served");
    remote = std::make_unique<RemoteContent>(server->BaseUrl(), HttpSettings{});
  }
  // Runs also when an ASSERT has left a test early. Held transfers are released first, since
  // join() would otherwise wait for a download that cannot end, and a std::thread destroyed while
  // joinable terminates the program.
  void TearDown() override {
    server->ReleaseHeld();
    if (downloading.joinable()) downloading.join();
  }

  // Starts the one background download of a test. A ContentError is caught inside the thread,
  // because an exception leaving a thread's function terminates the program, and is kept as text
  // for FinishDownload. The flag done is set last, after success and failure alike.
  void StartDownload() {
    downloading = std::thread([this] {
      try {
        remote->DownloadBundles(catalog.bundles, cache, [this](uint64_t bytes) { arrived = bytes; });
      } catch (const ContentError& e) {
        std::lock_guard lock(mutex);
        error = e.what();
      }
      done = true;
    });
  }
  // Returns the error text, or an empty string on success. Call it once for each StartDownload:
  // after the join the thread is no longer joinable, which is also how TearDown knows to leave it
  // alone.
  std::string FinishDownload() {
    downloading.join();
    std::lock_guard lock(mutex);
    return error;
  }
  // Counts requests and not bundles, so a bundle asked for twice counts twice.
  size_t BundleRequests() const {
    auto requests = server->Requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
      return request.path.starts_with("/bundles/");
    }));
  }
  uint64_t TotalBytes() const {
    uint64_t total = 0;
    for (const auto& bundle : catalog.bundles) total += bundle.size;
    return total;
  }
  // Polls the condition with no work between the tries, and returns whether it came true.
  static bool Eventually(const std::function<bool()>& done) {
    return testing::FramesUntil([] {}, done);
  }

  testing::TempDir temp;
  SigningKey key = SigningKey::Generate();
  Catalog catalog;
  std::unique_ptr<testing::HttpTestServer> server;
  std::unique_ptr<RemoteContent> remote;
  ContentCache cache{temp / "cache"};
  std::thread downloading;
  // Both atomics are written by the download thread and read by the test while it runs. The error
  // text is no atomic, hence the mutex.
  std::atomic<uint64_t> arrived{0};
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::string error;
};

TEST_F(ParallelDownloadTest, BundlesTransferAtOnceUpToTheBoundWithTheirProgressAddedUp) {
  ASSERT_EQ(catalog.bundles.size(), static_cast<size_t>(kBundles));
  // Each bundle is held after 1000 bytes, so four running transfers add up to exactly 4000. A
  // fifth would push the sum past that and add a request.
  for (const auto& bundle : catalog.bundles) server->HoldAfter("/bundles/" + bundle.name, 1000);
  StartDownload();
  // While four transfers are held part-way, none of the others starts and nothing is cached.
  ASSERT_TRUE(Eventually([&] { return arrived == 4000; })) << arrived;
  EXPECT_EQ(BundleRequests(), 4u);
  EXPECT_FALSE(done);
  for (const auto& bundle : catalog.bundles) EXPECT_FALSE(cache.HasBundle(bundle)) << bundle.name;

  server->ReleaseHeld();
  EXPECT_EQ(FinishDownload(), "");
  // One request for each bundle: the held ones went on where they were and were not asked for
  // again.
  EXPECT_EQ(BundleRequests(), static_cast<size_t>(kBundles));
  EXPECT_EQ(arrived, TotalBytes());
  for (const auto& bundle : catalog.bundles) {
    EXPECT_TRUE(cache.HasBundle(bundle)) << bundle.name;
    EXPECT_EQ(Sha256FileHex(cache.BundlePath(bundle)), bundle.sha256) << bundle.name;
    EXPECT_FALSE(fs::exists(cache.PartialPath(bundle))) << bundle.name;
  }
}

TEST_F(ParallelDownloadTest, TheOthersFinishWhileOneIsHeld) {
  const BundleInfo& held = catalog.bundles.front();  // the first to start
  server->HoldAfter("/bundles/" + held.name, held.size / 2);
  StartDownload();
  // The held bundle takes one of the four places, so the five others have to pass through the
  // remaining three. The search starts at the second bundle because the first cannot arrive yet.
  ASSERT_TRUE(Eventually([&] {
    return std::all_of(catalog.bundles.begin() + 1, catalog.bundles.end(),
                       [&](const BundleInfo& bundle) { return cache.HasBundle(bundle); });
  })) << "the bundles behind a held one did not arrive";
  // The download call must not return while one of its bundles is outstanding, even though the
  // rest are cached.
  EXPECT_FALSE(done);
  EXPECT_FALSE(cache.HasBundle(held));
  server->ReleaseHeld();
  EXPECT_EQ(FinishDownload(), "");
  EXPECT_EQ(Sha256FileHex(cache.BundlePath(held)), held.sha256);
}

TEST_F(ParallelDownloadTest, OneCutMidwayIsNotCachedTheOthersAreAndItResumes) {
  // A reference into the catalog's own list, not a copy: the loop below recognises this bundle by
  // its address.
  const BundleInfo& cut = catalog.bundles[2];
  server->DropAfter("/bundles/" + cut.name, cut.size / 2);
  StartDownload();
  std::string error = FinishDownload();
  EXPECT_NE(error.find("download of " + server->BaseUrl() + "/bundles/" + cut.name + " failed after " +
                       std::to_string(cut.size / 2) + " of " + std::to_string(cut.size)),
            std::string::npos)
      << error;
  // One failure does not cost the others their place in the cache. The expected value is false for
  // the cut bundle and true for the rest.
  for (const auto& bundle : catalog.bundles)
    EXPECT_EQ(cache.HasBundle(bundle), &bundle != &cut) << bundle.name;
  EXPECT_FALSE(fs::exists(cache.BundlePath(cut)));
  EXPECT_EQ(fs::file_size(cache.PartialPath(cut)), cut.size / 2);

  // Runs on the test's own thread, after the background one was joined, and asks for this bundle
  // alone so that the last request is the resumed one.
  remote->DownloadBundles({cut}, cache, {});
  EXPECT_EQ(Sha256FileHex(cache.BundlePath(cut)), cut.sha256);
  EXPECT_EQ(server->Requests().back().range, "bytes=" + std::to_string(cut.size / 2) + "-");
}

TEST(ContentCache, StoredCatalogsReadBackAndDamageIsNamed) {
  testing::TempDir temp;
  SigningKey key = SigningKey::Generate();
  testing::WriteTestFile(temp / "src/a.txt", "a");
  BuildContent(temp / "src", temp / "out", key, {"main"});
  SignedCatalog built = SignedCatalog::ReadFolder(temp / "out");
  ContentCache cache(temp / "cache");
  // A catalog that was never stored is an empty result and no error, unlike the damaged one below.
  EXPECT_FALSE(cache.ReadCatalog("main"));
  cache.StoreCatalog(built);
  auto read = cache.ReadCatalog("main");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->json, built.json);
  EXPECT_EQ(read->signatureHex, built.signatureHex);
  // Overwrites the stored file in place. Damage throws, so a caller can tell it from a catalog
  // that is simply absent.
  testing::WriteTestFile(temp / "cache/catalogs/main.catalog", "garbage");
  EXPECT_THROW(cache.ReadCatalog("main"), ContentError);
  // The name becomes part of a file name, so one that leads out of the catalogs folder is refused
  // with an exception and not treated as absent.
  EXPECT_THROW(cache.ReadCatalog("../main"), ContentError);
}

}  // namespace
}  // namespace keelson::assets
