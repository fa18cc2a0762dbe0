// ResourceManager's UI packages over a loose content folder: the description's reference, the
// texture requests of the shared loader, and every texture given back exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/resource_manager.h"
#include "fixtures/content_fixture.h"
#include "fixtures/media_files.h"
#include "platform/ui/package.h"

namespace Keelson {
namespace {

namespace ui = keelson::ui;
using keelson::assets::TextAsset;
using keelson::assets::Texture2D;

// The rect of img001, [0, 0, 4, 4], spans the whole of the 4 by 4 atlas0.png written in SetUp. The
// image names its atlas by id, not by file, which is how it comes to share that texture.
const char* kMain = R"({"id": "pk000001", "name": "Main", "items": [
  {"id": "cmp001", "type": "component", "name": "Screen"},
  {"id": "img001", "type": "image", "name": "logo", "atlas": "atl000", "rect": [0, 0, 4, 4]},
  {"id": "atl000", "type": "atlas", "name": "atlas0", "file": "atlas0.png"},
  {"id": "atl001", "type": "atlas", "name": "atlas1", "file": "atlas1.png"},
  {"id": "snd001", "type": "sound", "name": "click", "file": "click.wav"}]})";

// Runs each test on a real content folder and an installed content system, so that reference
// counts can be read after every load and release. Both the package registry and the content
// system are process-wide, so TearDown has to empty them for the next test.
class PanePackages : public keelson::testing::ContentTest {
 protected:
  void SetUp() override {
    Write("src/ui/Main.json", kMain);
    Write("src/ui/atlas0.png", keelson::testing::TinyPng(4, 4));
    Write("src/ui/atlas1.png", keelson::testing::TinyPng(2, 2));
    Write("src/ui/click.wav", keelson::testing::Wav(1, 8000, 8));
    StartContent(temp_ / "src");
    // Moves the fixture's system into the global slot; from here on the tests must go through
    // System(), not system_.
    keelson::assets::ContentSystem::Install(std::move(system_));
    ResourceManager::init();
  }
  void TearDown() override {
    // Packages go first, while the content system that counts their textures is still installed.
    ui::PackageRegistry::Main().RemoveAll();
    keelson::assets::ContentSystem::Uninstall();
  }
  keelson::assets::ContentSystem& System() { return keelson::assets::ContentSystem::Current(); }

  std::shared_ptr<ui::Package> Load() {
    // The second argument is the prefix put before an item's file: "ui/" and "atlas0.png" give the
    // address "ui/atlas0.png".
    auto load = ResourceManager::LoadPanePackage("ui/Main.json", "ui/");
    AwaitTask(load);
    // Called for its throw: a faulted load stops the test here instead of showing up later as a
    // missing package.
    load.Result();
    return ui::PackageRegistry::Main().ByName("Main");
  }
  // The item's texture once the loader has attached it.
  std::shared_ptr<const Texture2D> Attached(ui::PackageItem& item) {
    // The first call only starts the request. Frames then have to run until the loader attaches
    // the texture, and the second call below returns it.
    item.Texture();
    EXPECT_TRUE(keelson::testing::FramesUntil([&] { Frames(1); }, [&] { return item.HasTexture(); }));
    return std::dynamic_pointer_cast<const Texture2D>(item.Texture());
  }
  // Counts references held in the content system, not shared pointers. A test may therefore keep
  // its own pointer to a texture and still see the count drop to 0.
  int References(const std::shared_ptr<const Texture2D>& texture) {
    return System().ReferenceCount(std::const_pointer_cast<Texture2D>(texture));
  }
};

TEST_F(PanePackages, TheDescriptionGoesBackAndThePackageStays) {
  auto package = Load();
  ASSERT_NE(package, nullptr);
  // Zero also shows that registering a package loads none of its atlases; they wait for the first
  // Texture() call.
  EXPECT_EQ(System().LoadedAssetCount(), 0u);  // the description's reference is back
  EXPECT_EQ(package->Prefix(), "ui/");
}

TEST_F(PanePackages, ARefusedRegistrationGivesTheDescriptionBackToo) {
  Load();
  // The name and description are already registered by Load() above, so this second registration
  // is refused. Result() is not called, since it would throw the fault into the test.
  auto again = ResourceManager::LoadPanePackage("ui/Main.json", "ui/");
  AwaitTask(again);
  EXPECT_TRUE(again.IsFaulted());
  EXPECT_EQ(System().LoadedAssetCount(), 0u);
  EXPECT_EQ(ui::PackageRegistry::Main().Count(), 1u);  // the first stays
}

TEST_F(PanePackages, TexturesComeFromTheAddressTheLoaderFormsAndSoundsAreNotServed) {
  auto package = Load();
  auto atlas = Attached(*package->Item("atl000"));
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->Name(), "atlas0");
  EXPECT_EQ(References(atlas), 1);
  // An image on the atlas draws with the atlas's texture: no second request.
  EXPECT_EQ(package->Item("img001")->Texture(), atlas);
  EXPECT_EQ(References(atlas), 1);
  package->Item("snd001")->Load();
  // Gives a mistaken request for the sound a few frames to show itself before the checks.
  Frames(3);
  EXPECT_FALSE(package->Item("snd001")->HasTexture());
  // The one asset is atlas0; the sound added nothing.
  EXPECT_EQ(System().LoadedAssetCount(), 1u);
}

TEST_F(PanePackages, ReleaseGivesEveryTextureBackOnceAlsoAfterInitAgain) {
  ResourceManager::init();  // a second installation must not give textures back twice
  auto package = Load();
  auto first = Attached(*package->Item("atl000"));
  auto second = Attached(*package->Item("atl001"));
  EXPECT_EQ(System().LoadedAssetCount(), 2u);
  ResourceManager::ReleasePanePackage("Main");
  EXPECT_EQ(ui::PackageRegistry::Main().Count(), 0u);
  EXPECT_EQ(References(first), 0);
  EXPECT_EQ(References(second), 0);
  EXPECT_EQ(System().LoadedAssetCount(), 0u);
  // Counts of 0 alone would not rule out a second release, so the exception log has to be empty as
  // well.
  EXPECT_EQ(log_.Texts(keelson::engine::LogType::Exception).size(), 0u);
}

TEST_F(PanePackages, ATextureArrivingAfterTheReleaseGoesBackAtOnce) {
  auto package = Load();
  // The reference stays valid after the release because the local package pointer keeps the
  // package, and with it the item, alive.
  ui::PackageItem& item = *package->Item("atl000");
  item.Texture();  // requested, not there yet
  ResourceManager::ReleasePanePackage("Main");
  Frames(1);
  ASSERT_TRUE(
      keelson::testing::FramesUntil([&] { Frames(1); }, [&] { return System().LoadedAssetCount() == 0; }));
  // Runs on past the first zero, so that a texture attached late would still be caught by the two
  // checks below.
  Frames(5);
  EXPECT_EQ(System().LoadedAssetCount(), 0u);
  EXPECT_FALSE(item.HasTexture());
}

TEST_F(PanePackages, AReloadAsksForTheAddressTheLoaderFormedAndHoldsOneReference) {
  auto package = Load();
  ui::PackageItem& item = *package->Item("atl000");
  auto first = Attached(item);
  // The item's file alone ("atlas0.png") is no address here: asked for, it would fail and be logged.
  ResourceManager::SetItemAssetAsync(item);
  // Waits a fixed 100 frames, at least 100 ms in all. HasTexture() was already true before the
  // reload, so it cannot tell when the reload has ended.
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(item.HasTexture());
  // The reload takes a reference of its own, so one must be given back: 2 here would mean that the
  // texture outlives the package's release below.
  EXPECT_EQ(References(first), 1);
  EXPECT_TRUE(log_.Texts(keelson::engine::LogType::Exception).empty());
  ResourceManager::ReleasePanePackage("Main");
  EXPECT_EQ(References(first), 0);
}

}  // namespace
}  // namespace Keelson
