#include "core/scene_singleton.h"

#include <gtest/gtest.h>

#include "core/dont_destroy.h"
#include "core/singleton.h"
#include "support/engine_fixture.h"

namespace {

using keelson::engine::SceneLoadMode;
using keelson::engine::SceneManager;
using keelson::engine::SceneObject;
using SceneSingletonTest = keelson::testing::EngineTest;

int gInits = 0;
int gDisposes = 0;

class Harbour : public SceneSingleton<Harbour> {
 public:
  bool initialisedBeforeInstanceReturned = false;
  void Dispose() override { ++gDisposes; }

 protected:
  void Init() override {
    ++gInits;
    initialisedBeforeInstanceReturned = true;
  }
};

class Lighthouse : public SceneSingleton<Lighthouse> {};

size_t CountNamed(const std::string& name) {
  size_t n = 0;
  keelson::engine::ForEachActiveObject([&](SceneObject& o) {
    n += o.Name() == name;
    return true;
  });
  return n;
}

TEST_F(SceneSingletonTest, FirstUseCreatesItUnderOneBootObject) {
  gInits = 0;
  Harbour* harbour = Harbour::Instance();
  ASSERT_NE(harbour, nullptr);
  EXPECT_TRUE(harbour->initialisedBeforeInstanceReturned);
  EXPECT_EQ(gInits, 1);
  EXPECT_EQ(harbour->Owner().Name(), "Harbour");
  ASSERT_NE(harbour->Owner().Parent(), nullptr);
  EXPECT_EQ(harbour->Owner().Parent()->Name(), "Boot");
  EXPECT_EQ(Harbour::Instance(), harbour);

  Lighthouse* lighthouse = Lighthouse::Instance();
  EXPECT_EQ(lighthouse->Owner().Parent(), harbour->Owner().Parent());
  EXPECT_EQ(CountNamed("Boot"), 1u);
}

TEST_F(SceneSingletonTest, SurvivesSceneChanges) {
  Harbour* harbour = Harbour::Instance();
  SceneManager::Load("Open sea", SceneLoadMode::Single, {});
  EXPECT_EQ(Harbour::Instance(), harbour);
  EXPECT_TRUE(harbour->Owner().GetScene().IsPersistent());
}

TEST_F(SceneSingletonTest, OnePlacedByHandIsUsedWhereItIs) {
  auto& dock = SceneObject::Create("dock");
  auto& placed = SceneObject::Create("placed");
  placed.SetParent(&dock);
  // Placing it runs the creation step, which takes the empty instance slot.
  Lighthouse& hand = placed.AddComponent<Lighthouse>();
  EXPECT_EQ(Lighthouse::Instance(), &hand);
  EXPECT_EQ(hand.Owner().Parent(), &dock);
  EXPECT_EQ(SceneObject::Find("Boot"), nullptr);
}

TEST_F(SceneSingletonTest, DestroySelfDisposesOnceAndALaterUseMakesANewOne) {
  gDisposes = 0;
  Harbour* first = Harbour::Instance();
  const auto firstHandle = first->GetHandle();
  first->DestroySelf();
  EXPECT_EQ(gDisposes, 1);
  Frames(1);
  EXPECT_FALSE(firstHandle);
  Harbour* second = Harbour::Instance();
  EXPECT_NE(second->GetHandle(), firstHandle);
  EXPECT_EQ(gDisposes, 1);
}

TEST_F(SceneSingletonTest, ASecondComponentIsInitialisedButDoesNotReplaceTheInstance) {
  gInits = 0;
  Harbour* first = Harbour::Instance();
  Harbour& extra = SceneObject::Create("extra").AddComponent<Harbour>();
  EXPECT_EQ(gInits, 2);
  EXPECT_EQ(Harbour::Instance(), first);
  EXPECT_TRUE(extra.Owner().GetScene().IsPersistent());
}

TEST_F(SceneSingletonTest, DontDestroyKeepsItsObjectAcrossScenes) {
  auto& buoy = SceneObject::Create("buoy");
  buoy.AddComponent<DontDestroy>();
  const auto handle = buoy.GetHandle();
  SceneManager::Load("Next", SceneLoadMode::Single, {});
  EXPECT_TRUE(handle);
}

struct Counter : Singleton<Counter> {
  void Init() override { ++inits; }
  void Dispose() override { ++disposes; }
  int inits = 0;
  static inline int disposes = 0;
};

TEST(Singleton, ReleaseDropsWithoutDisposeAndTheNextUseMakesANewOne) {
  Counter::disposes = 0;
  auto first = Counter::instance();
  EXPECT_EQ(first->inits, 1);
  EXPECT_EQ(Counter::instance(), first);
  Counter::Release();
  EXPECT_EQ(Counter::disposes, 0);
  auto second = Counter::instance();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->inits, 1);
  Counter::Release();
}

}  // namespace
