/*
 * Drives the content system end to end: loads by address and by label, reference counting, failed
 * loads, resuming of coroutines and routines, and shutdown during a load. The parameterised
 * fixture writes one source tree and starts content either on that folder or on a signed build of
 * it, so its tests run twice with the same expectations. Loads are asynchronous, so a test starts
 * operations, runs frames through Await or Frames, and then reads status and result. The second
 * fixture starts content anew for each case, to see how a failed initialization reaches the
 * requests made on it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures/content_fixture.h"
#include "fixtures/media_files.h"
#include "platform/assets/content_builder.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"

namespace keelson::assets {
namespace {

using engine::LogType;
using keelson::testing::TinyPng;
using keelson::testing::Wav;

// The same content, once as a loose folder and once built and signed: loads must not tell them apart.
class ContentLoadingTest : public testing::ContentTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Write("src/bundle.js", "require('util')");
    Write("src/lib/util.js", "export {}");
    Write("src/config/item.json", R"({"sword": 1})");
    Write("src/config/ship.json", R"({"sloop": 2})");
    Write("src/ui/boat.png", TinyPng(3, 2));
    // Static because SetUp runs before each test, while this 16000x16000 image needs encoding only
    // once per process.
    static const std::string huge = testing::OneColourPng(16000, 16000);
    Write("src/ui/huge.png", huge);
    // Two channels at 8000 Hz with 4000 frames, so the clip lasts 4000 / 8000 = 0.5 s.
    Write("src/sfx/bell.wav", Wav(2, 8000, 4000));
    Write("src/notes.txt", "plain");
    // Lies beside src and built, so '../outside.txt' names a real file from either content path. A
    // load of it that fails has been refused, not merely found nothing.
    Write("outside.txt", "secret");
    ContentSettings settings;
    if (GetParam()) {
      SigningKey key = SigningKey::Generate();
      BuildContent(temp_ / "src", temp_ / "built", key);
      settings.contentPath = temp_ / "built";
      // The build is signed with a key made for this test, so content must be given the matching
      // public half. The loose folder below runs without one.
      settings.trustedPublicKeyPem = key.PublicPem();
    } else {
      settings.contentPath = temp_ / "src";
    }
    StartContent(settings);
  }
};

TEST_P(ContentLoadingTest, LoadsEveryKindByAddress) {
  // All five loads are started before the first is awaited, so they are under way together.
  // notes.txt and ui/boat.png are each asked for as two types, which must not get in each other's
  // way.
  auto text = Content().LoadAssetAsync<TextAsset>("notes.txt");
  auto texture = Content().LoadAssetAsync<Texture2D>("ui/boat.png");
  auto sprite = Content().LoadAssetAsync<Sprite>("ui/boat.png");
  auto clip = Content().LoadAssetAsync<AudioClip>("sfx/bell.wav");
  auto bytes = Content().LoadAssetAsync<BytesAsset>("notes.txt");
  Await(text);
  Await(texture);
  Await(sprite);
  Await(clip);
  Await(bytes);
  // ASSERT rather than EXPECT, because a failed load has a null result and the next lines
  // dereference it.
  ASSERT_EQ(text.Status(), OperationStatus::Succeeded) << text.Error();
  EXPECT_EQ(text.Result()->Name(), "notes");
  EXPECT_EQ(text.Result()->Text(), "plain");
  EXPECT_EQ(text.Result()->Bytes().size(), 5u);
  ASSERT_EQ(texture.Status(), OperationStatus::Succeeded) << texture.Error();
  EXPECT_EQ(texture.Result()->Width(), 3);
  EXPECT_EQ(texture.Result()->Height(), 2);
  EXPECT_EQ(texture.Result()->Pixels()[4], 28);  // byte 4 of the source pixels, 4 * 7
  ASSERT_EQ(sprite.Status(), OperationStatus::Succeeded) << sprite.Error();
  EXPECT_EQ(sprite.Result()->Rect().width, 3);
  EXPECT_EQ(sprite.Result()->Texture()->Height(), 2);
  ASSERT_EQ(clip.Status(), OperationStatus::Succeeded) << clip.Error();
  EXPECT_EQ(clip.Result()->Channels(), 2);
  EXPECT_EQ(clip.Result()->Frequency(), 8000);
  EXPECT_FLOAT_EQ(clip.Result()->Length(), 0.5f);
  EXPECT_FLOAT_EQ(clip.Result()->Samples()[0], -0.5f);
  ASSERT_EQ(bytes.Status(), OperationStatus::Succeeded);
  EXPECT_EQ(bytes.Result()->Bytes().size(), 5u);
}

TEST_P(ContentLoadingTest, LabelLoadCallsBackForEachAssetAndKeepsContentOrder) {
  std::vector<std::string> arrived;
  // The label picks out bundle.js and lib/util.js. The callback writes to a local by reference, so
  // the operation has to be finished before the test returns.
  auto scripts = Content().LoadAssetsAsync<TextAsset>(
      {"JS"}, [&](const std::shared_ptr<TextAsset>& a) { arrived.push_back(a->Name()); });
  Await(scripts);
  ASSERT_EQ(scripts.Status(), OperationStatus::Succeeded) << scripts.Error();
  ASSERT_EQ(scripts.Result().size(), 2u);
  EXPECT_EQ(scripts.Result()[0]->Name(), "bundle");
  EXPECT_EQ(scripts.Result()[1]->Text(), "export {}");
  // Only the result vector promises content order. The callbacks may come in any order, so their
  // names are sorted before the comparison.
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived, (std::vector<std::string>{"bundle", "util"}));

  // An asset's own address works in a label load too, and a null callback is allowed.
  // config/item.json shares the folder but not the address, so one asset comes back.
  auto config = Content().LoadAssetsAsync<TextAsset>({"Config_ship.json"}, nullptr);
  Await(config);
  ASSERT_EQ(config.Status(), OperationStatus::Succeeded) << config.Error();
  ASSERT_EQ(config.Result().size(), 1u);
  EXPECT_EQ(config.Result()[0]->Name(), "ship");
}

TEST_P(ContentLoadingTest, ReferenceCountsHoldUntilEveryLoadIsReleased) {
  // Two single loads and one list load of the same asset take one reference each, which makes the
  // count 3. The shared_ptr copied out below is not counted.
  auto first = Content().LoadAssetAsync<TextAsset>("notes.txt");
  auto second = Content().LoadAssetAsync<TextAsset>("notes.txt");
  auto all = Content().LoadAssetsAsync<TextAsset>({"notes.txt"}, nullptr);
  Await(first);
  Await(second);
  Await(all);
  std::shared_ptr<TextAsset> asset = first.Result();
  EXPECT_EQ(second.Result(), asset);  // one loaded form, shared
  EXPECT_EQ(Content().ReferenceCount(asset), 3);

  // Takes the count from 3 to 2 and ends this handle alone: it turns invalid and its Result
  // throws, while the other two loads keep the asset.
  Content().Release(first);
  EXPECT_FALSE(first.IsValid());
  EXPECT_THROW(first.Result(), ContentError);
  EXPECT_EQ(Content().ReferenceCount(asset), 2);
  // A reference can be given back through an operation or through the asset itself: the list load
  // takes the count from 2 to 1, the asset from 1 to 0, and the asset is unloaded.
  Content().Release(all);
  Content().Release(asset);
  EXPECT_EQ(Content().ReferenceCount(asset), 0);
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);

  // With the count at 0 each further release throws instead of going negative, and so does
  // releasing a handle that never had an operation.
  EXPECT_THROW(Content().Release(asset), ContentError);
  EXPECT_THROW(Content().Release(second), ContentError);  // its reference went back with the asset
  EXPECT_THROW(Content().Release(first), ContentError);   // already released
  EXPECT_THROW(Content().Release(OperationHandle<std::shared_ptr<TextAsset>>()), ContentError);

  // Released while loading: nothing stays loaded.
  auto early = Content().LoadAssetAsync<TextAsset>("lib/util.js");
  // The handle is released before the load can be seen to finish. Frames still have to run
  // afterwards, since a late answer could otherwise leave the asset loaded unnoticed.
  Content().Release(early);
  Await(early);
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);
}

TEST_P(ContentLoadingTest, FailedLoadsReportAndYieldNothing) {
  struct Case {
    std::string key;
    std::string error;
  };
  // The key with the NUL is given its length, 9, since a plain literal would end after 'bell'. The
  // last key has 100,000,000 bytes, of which the message shows the first 200 and then the full
  // size. ui/boat.png exists but is not audio, so it gets a message of its own.
  const Case cases[] = {
      {"missing.txt", "no asset has the key 'missing.txt'"},
      {"../outside.txt", "no asset has the key '../outside.txt'"},
      {"ui/boat.png", "no asset with the key 'ui/boat.png' can be loaded as audio"},
      // Printed escaped and cut short: a NUL would end the log line, and a name may be megabytes long.
      {std::string("bell\0.wav", 9), "no asset has the key 'bell\\x00.wav'"},
      {std::string(100'000'000, 'm'),
       "no asset has the key '" + std::string(200, 'm') + "... (100000000 bytes)'"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that the comparison below demands exactly one error line, the one
    // for this key.
    log_.Clear();
    auto op = Content().LoadAssetAsync<AudioClip>(c.key);
    Await(op);
    EXPECT_EQ(op.Status(), OperationStatus::Failed) << c.error;
    // A failed operation answers with null, unlike a released one, whose Result throws. It is
    // still valid and is released like any other.
    EXPECT_EQ(op.Result(), nullptr);
    EXPECT_EQ(op.Error(), c.error);
    EXPECT_EQ(log_.Texts(LogType::Error), std::vector<std::string>{c.error});
    Content().Release(op);
  }
  auto notAudio = Content().LoadAssetAsync<AudioClip>("sfx/bell.wav");
  Await(notAudio);
  EXPECT_EQ(notAudio.Status(), OperationStatus::Succeeded);
}

// A few kilobytes that would decode to a gigabyte: refused from its header, by name, as texture or sprite.
TEST_P(ContentLoadingTest, AnImageLargerThanTheRendererDrawsIsRefusedByName) {
  // 16000 is over the limit of 8192 a side. The whole message is compared, so texture and sprite
  // must be refused in the same words, loose and built alike.
  const std::string error =
      "asset 'ui/huge.png' (ui/huge.png) is 16000x16000 pixels, larger than the renderer draws (8192 a side): it "
      "is not decoded";
  auto texture = Content().LoadAssetAsync<Texture2D>("ui/huge.png");
  auto sprite = Content().LoadAssetAsync<Sprite>("ui/huge.png");
  Await(texture);
  Await(sprite);
  EXPECT_EQ(texture.Status(), OperationStatus::Failed);
  EXPECT_EQ(texture.Error(), error);
  EXPECT_EQ(sprite.Error(), error);
  Content().Release(texture);
  Content().Release(sprite);
}

TEST_P(ContentLoadingTest, AwaitingResumesOnTheMainThreadWithTheResult) {
  std::string text;
  bool resumedOnMain = false;
  // The coroutine reaches its captures through the lambda object, so routine has to outlive the
  // task. Calling a temporary lambda here would leave them dangling after the first suspension.
  auto routine = [&]() -> engine::Task<> {
    auto op = Content().LoadAssetAsync<TextAsset>("notes.txt");
    std::shared_ptr<TextAsset> asset = co_await op;
    resumedOnMain = engine::MainThread::IsCurrent();
    text = asset->Text();
    Content().Release(op);
  };
  engine::Task<> task = routine();
  ASSERT_TRUE(keelson::testing::FramesUntil([&] { Frames(1); }, [&] { return task.IsDone(); }));
  task.Result();
  EXPECT_TRUE(resumedOnMain);
  EXPECT_EQ(text, "plain");
}

// Empty, because all the test needs is a component to start a routine on.
class Waiter : public engine::Component {};

TEST_P(ContentLoadingTest, RoutinesResumeOnceTheOperationIsDone) {
  auto op = Content().LoadAssetAsync<AudioClip>("sfx/bell.wav");
  bool sawDone = false;
  int resumes = 0;
  auto& waiter = engine::SceneObject::Create("waiter").AddComponent<Waiter>();
  // The step function runs once per resume: returning true waits on the value put in current,
  // returning false ends the routine. The first call waits for the load and the second records
  // whether it was done by then. The lambda is mutable because step changes between calls.
  waiter.StartRoutine(engine::MakeRoutine("WaitForClip", [&, step = 0](engine::YieldValue& current) mutable {
    ++resumes;
    if (step++ == 0) {
      current = op.Wait();
      return true;
    }
    sawDone = op.IsDone();
    return false;
  }));
  // Should the frames run out first, the count below stays under 2 and fails the test.
  keelson::testing::FramesUntil([&] { Frames(1); }, [&] { return resumes >= 2; });
  EXPECT_EQ(resumes, 2);
  EXPECT_TRUE(sawDone);
}

TEST_P(ContentLoadingTest, ASystemEndedWhileItLoadsLeavesNothingToResume) {
  // Ended at each stage a load goes through: waiting for the catalogs, reading, and read with the
  // answers queued for the main thread (the pause gives the readers time to get there; when they have
  // not, the case is a weaker one, never a wrong one). Nothing runs on for the system that is gone.
  const ContentSettings settings = Content().Settings();
  // Stage 0 ends the system right after the requests, stage 1 initializes it first, and stage 2
  // also pauses for 50 ms. The settings are a copy, since the system they came from is replaced on
  // each round.
  for (int stage = 0; stage < 3; ++stage) {
    StartContent(settings);
    if (stage > 0) Await(Content().InitializeAsync());
    auto scripts = Content().LoadAssetsAsync<TextAsset>({"JS"}, [](const std::shared_ptr<TextAsset>&) {});
    auto clip = Content().LoadAssetAsync<AudioClip>("sfx/bell.wav");
    auto scene = Content().LoadSceneAsync("missing.scene", engine::SceneLoadMode::Additive);
    if (stage == 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    system_.reset();
    // Gives anything still queued for the main thread the chance to run. The handle outlives its
    // system and must stay unfinished, with no exception logged.
    Frames(4);
    EXPECT_FALSE(scripts.State()->IsDone()) << stage;
    EXPECT_TRUE(log_.Texts(LogType::Exception).empty()) << stage;
  }
}

// The names make a failing test show which form of the content it ran on, Loose for false and
// Built for true.
INSTANTIATE_TEST_SUITE_P(ContentLoading, ContentLoadingTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Built" : "Loose"; });

class ContentInitializationTest : public testing::ContentTest {};

TEST_F(ContentInitializationTest, UnusableContentFailsInitializationAndEveryRequest) {
  SigningKey key = SigningKey::Generate();
  Write("src/a.txt", "a");
  BuildContent(temp_ / "src", temp_ / "built", key);
  Write("tampered/src/a.txt", "a");
  BuildContent(temp_ / "tampered/src", temp_ / "tampered/built", key);
  std::string json = testing::ReadTestFile(temp_ / "tampered/built/catalog.json");
  // Swaps five characters for five others after signing, so the catalog keeps its shape and only
  // the signature can give the change away.
  json.replace(json.find("a.txt"), 5, "b.txt");
  Write("tampered/built/catalog.json", json);
  Write("badmanifest/content.json", "{\"rules\": 3}");

  struct Case {
    std::filesystem::path path;
    std::string publicKey;
    std::string error;
  };
  // The third case is intact content checked against a freshly generated key, so a good signature
  // by the wrong signer must fail as well.
  const Case cases[] = {
      {temp_ / "nowhere", "",
       "content path " + (temp_ / "nowhere").string() + " is neither a content folder"},
      {temp_ / "tampered/built", key.PublicPem(),
       "the catalog signature does not verify against the trusted public key"},
      {temp_ / "built", SigningKey::Generate().PublicPem(), "the catalog signature does not verify"},
      {temp_ / "badmanifest", "", "content.json: needs an object with an array \"rules\""},
  };
  for (const auto& c : cases) {
    StartContent(c.path, "", c.publicKey);
    // The load is requested before anyone asks for initialization and has to wait for it. Once the
    // load has ended, the status of init can be read without awaiting it, and both must carry the
    // same error.
    auto load = Content().LoadAssetAsync<TextAsset>("a.txt");
    Await(load);
    auto init = Content().InitializeAsync();
    EXPECT_EQ(init.Status(), OperationStatus::Failed) << c.path;
    EXPECT_NE(init.Error().find(c.error), std::string::npos) << init.Error();
    EXPECT_EQ(load.Status(), OperationStatus::Failed);
    EXPECT_EQ(load.Error(), init.Error());
  }
  // The same built content with its own key is fine.
  StartContent(temp_ / "built" / "catalog.json", "", key.PublicPem());
  // The path given just above is the catalog file itself, which is accepted as well as its folder.
  auto load = Content().LoadAssetAsync<TextAsset>("a.txt");
  Await(load);
  EXPECT_EQ(load.Status(), OperationStatus::Succeeded) << load.Error();
}

}  // namespace
}  // namespace keelson::assets
