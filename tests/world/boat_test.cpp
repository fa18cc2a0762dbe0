// The boat: hull and sail rotations, the shader walk below the hull, and the player controller's
// contacts and forwarded angles, on real scene objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"
#include "platform/physics2d/physics2d.h"
#include "rotation_expect.h"
#include "support/engine_fixture.h"
#include "world/boat/boat_controller.h"
#include "world/boat/player_controller.h"

namespace {

using keelson::engine::HandleOf;
using keelson::engine::LogType;
using keelson::engine::Material;
using keelson::engine::MeshRenderer;
using keelson::engine::SceneObject;
using keelson::engine::Vector3;
using keelson::physics2d::Contact2D;
using keelson::physics2d::ContactKind;
using keelson::testing::SameRotation;

SceneObject& Child(SceneObject& parent, const char* name) {
  SceneObject& child = SceneObject::Create(name);
  child.SetParent(&parent, false);
  return child;
}

// The material is set as the shared one, which lets a later test tell a change to the shared
// material from a change to the renderer's own.
MeshRenderer& MeshWith(SceneObject& object, const char* shader) {
  auto& renderer = object.AddComponent<MeshRenderer>();
  renderer.SetSharedMaterial(Material::FromShaderName(shader));
  return renderer;
}

// Boat
//   Hull (child 0, a mesh of its own)
//     Deck (mesh)
//       Cabin (mesh)
//     Mast (no mesh)
//       Canvas (mesh)
//   Flag (child 1, a mesh outside the model)
//   Sail A, Sail B
class BoatTest : public keelson::testing::EngineTest {
 protected:
  // The hierarchy is built before the controller is added, because the controller takes its hull
  // from the object's first child at that moment. Hull therefore has to be child 0. The sails are
  // not found that way and are handed over afterwards. meshes_ keeps the three renderers below the
  // hull, Deck first; the meshes of Hull and Flag are left out.
  void SetUp() override {
    boat_ = &SceneObject::Create("Boat");
    hull_ = &Child(*boat_, "Hull");
    MeshWith(*hull_, "Sprites/Opaque");
    SceneObject& deck = Child(*hull_, "Deck");
    meshes_.push_back(&MeshWith(deck, "Sprites/Lit"));
    meshes_.push_back(&MeshWith(Child(deck, "Cabin"), "KS/MainCharactor"));
    meshes_.push_back(&MeshWith(Child(Child(*hull_, "Mast"), "Canvas"), "Sprites/Default"));
    MeshWith(Child(*boat_, "Flag"), "Sprites/Lit");
    for (const char* name : {"Sail A", "Sail B"}) sails_.push_back(&Child(*boat_, name));
    controller_ = &boat_->AddComponent<BoatController>();
    for (SceneObject* sail : sails_) controller_->transSail.push_back(HandleOf(sail->GetTransform()));
  }

  // Follows names from the boat downwards, one per slash: "Hull/Mast/Canvas" takes three steps. A
  // step that is not found returns "no Mast" or the like, which then shows in the failed
  // comparison. The last object must have a mesh renderer with a material.
  std::string ShaderOf(const char* path) const {
    SceneObject* at = boat_;
    std::string rest = path;
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string name = rest.substr(0, slash);
      SceneObject* next = nullptr;
      for (SceneObject* c : at->Children())
        if (c->Name() == name) next = c;
      if (!next) return "no " + name;
      at = next;
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    return at->GetComponent<MeshRenderer>()->SharedMaterial()->GetShader().Name();
  }

  SceneObject* boat_ = nullptr;
  SceneObject* hull_ = nullptr;
  std::vector<MeshRenderer*> meshes_;
  std::vector<SceneObject*> sails_;
  BoatController* controller_ = nullptr;
};

TEST_F(BoatTest, TheHullTurnsToTheNegatedAngleAndEverySailToItsBaseLessTheAngle) {
  // Each row is applied on the same boat after the one before: nothing accumulates.
  struct Case {
    float angle;
    Vector3 hull, sails;
  };
  // The hull's z is minus the angle and a sail's is 90 minus the angle: 45 gives -45 and 45, -90
  // gives 90 and 180, and 120 gives -120 and -30. The sails also keep their y of 180.
  const Case cases[] = {
      {0, {0, 0, 0}, {0, 180, 90}},   {45, {0, 0, -45}, {0, 180, 45}},    {-90, {0, 0, 90}, {0, 180, 180}},
      {90, {0, 0, -90}, {0, 180, 0}}, {120, {0, 0, -120}, {0, 180, -30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    controller_->SetAngle(c.angle);
    controller_->SetSailAngle(c.angle);
    EXPECT_TRUE(SameRotation(hull_->GetTransform().LocalRotation(), c.hull));
    for (SceneObject* sail : sails_) EXPECT_TRUE(SameRotation(sail->GetTransform().LocalRotation(), c.sails));
  }
}

TEST_F(BoatTest, TheHullKeepsItsBaseXAndYAndIgnoresTheBaseZ) {
  // The 99 would show if it were used: the expected z is -45, not 99 - 45 = 54.
  controller_->myTransAngles = {10, 20, 99};
  controller_->SetAngle(45);
  EXPECT_TRUE(SameRotation(hull_->GetTransform().LocalRotation(), {10, 20, -45}));
}

TEST_F(BoatTest, AnAngleThatIsNotAFiniteNumberLeavesHullAndSailsAsTheyWere) {
  // Starts from angles other than zero, so a bad value that reset the rotation would be noticed as
  // well as one that spoiled it.
  controller_->SetAngle(45);
  controller_->SetSailAngle(30);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    controller_->SetAngle(bad);
    controller_->SetSailAngle(bad);
    EXPECT_TRUE(SameRotation(hull_->GetTransform().LocalRotation(), {0, 0, -45}));
    for (SceneObject* sail : sails_)
      EXPECT_TRUE(SameRotation(sail->GetTransform().LocalRotation(), {0, 180, 60}));
  }
}

TEST_F(BoatTest, NoSailsMeansSetSailAngleDoesNothing) {
  // The sail objects still exist; just the controller's list is emptied, so their untouched
  // rotation proves that nothing was turned.
  controller_->transSail.clear();
  controller_->SetSailAngle(30);
  for (SceneObject* sail : sails_) EXPECT_TRUE(SameRotation(sail->GetTransform().LocalRotation(), {0, 0, 0}));
}

TEST_F(BoatTest, BattleThenRecoverSetsEveryMeshBelowTheHullAndNothingElse) {
  // Taken before the first change, because afterwards the renderer reports its own material and
  // the original could no longer be reached through it.
  const std::shared_ptr<Material> deckShared = meshes_[0]->SharedMaterial();
  struct Step {
    void (*call)(BoatController&);
    const char* shader;
  };
  // Recovering does not bring back what each mesh had before: Deck began with Sprites/Lit and
  // Canvas with Sprites/Default, and both end with KS/MainCharactor like the rest. The order
  // matters, since the second step has to undo the first on the same boat.
  for (const Step& step : {Step{[](BoatController& b) { b.SetBattleShader(); }, "KS/battelCharactor"},
                           Step{[](BoatController& b) { b.recoverShader(); }, "KS/MainCharactor"}}) {
    SCOPED_TRACE(step.shader);
    step.call(*controller_);
    for (const char* path : {"Hull/Deck", "Hull/Deck/Cabin", "Hull/Mast/Canvas"})
      EXPECT_EQ(ShaderOf(path), step.shader) << path;
    // The hull's own mesh and the flag are outside the walk: it begins below the hull and stays in
    // that branch.
    EXPECT_EQ(ShaderOf("Hull"), "Sprites/Opaque");
    EXPECT_EQ(ShaderOf("Flag"), "Sprites/Lit");
  }
  EXPECT_EQ(deckShared->GetShader().Name(), "Sprites/Lit")
      << "each renderer's own material is changed, not the shared one";
  EXPECT_TRUE(log_.Texts(LogType::Warning).empty());
}

TEST_F(BoatTest, AShaderThatWasNotFoundWarnsOnceAndLeavesTheMaterials) {
  controller_->battelShader = nullptr;
  controller_->SetBattleShader();
  // The second call is there to show that the warning is not repeated.
  controller_->SetBattleShader();
  EXPECT_EQ(ShaderOf("Hull/Deck"), "Sprites/Lit");
  EXPECT_EQ(ShaderOf("Hull/Mast/Canvas"), "Sprites/Default");
  EXPECT_EQ(log_.Texts(LogType::Warning),
            std::vector<std::string>{
                "BoatController on 'Boat': no shader \"KS/battelCharactor\" was found; the boat keeps the "
                "materials it has"});
  // The two shaders are held separately, so a missing battle shader does not stop this one from
  // being applied.
  controller_->recoverShader();
  EXPECT_EQ(ShaderOf("Hull/Deck"), "KS/MainCharactor");
}

TEST_F(BoatTest, ABoatMadeWithoutAChildHasNoHullToTurn) {
  SceneObject& bare = SceneObject::Create("Raft");
  // Added while the object has no child, so the hull handle stays empty. Turning the hull then
  // throws an error that names the object, while the shader call below simply returns.
  auto& raft = bare.AddComponent<BoatController>();
  EXPECT_FALSE(raft.shipTrans);
  try {
    raft.SetAngle(10);
    FAIL() << "turned a hull it does not have";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(
        e.what(),
        "BoatController on 'Raft' has no hull to turn: its object had no child when the boat was made");
  }
  raft.SetBattleShader();  // no model: nothing to walk
}

class PlayerControllerTest : public BoatTest {
 protected:
  void SetUp() override {
    // The base has to run first: it makes the boat the player controller is added to. Init is left
    // to the tests, because what happens before it is part of what they check.
    BoatTest::SetUp();
    player_ = &boat_->AddComponent<PlayerController>();
    // All three callbacks write to one list, so the order of calls is checked along with the
    // names.
    player_->JsOnPlayerEnter = [this](std::string name) { heard_.push_back("enter " + name); };
    player_->JsOnPlayerExit = [this](std::string name) { heard_.push_back("exit " + name); };
    player_->JsOnPlayerCollision = [this](std::string name) { heard_.push_back("collision " + name); };
  }
  PlayerController* player_ = nullptr;
  std::vector<std::string> heard_;
};

TEST_F(PlayerControllerTest, ContactsReachTheCallbacksWithTheOtherObjectsName) {
  SceneObject& buoy = SceneObject::Create("Buoy");
  SceneObject& rock = SceneObject::Create("Rock");
  struct Case {
    ContactKind kind;
    SceneObject* other;
    std::vector<std::string> heard;  // all heard so far
  };
  // The list is not cleared between rows, so each expectation holds what came before. In the last
  // row the list must stay as it was.
  const Case cases[] = {
      {ContactKind::TriggerEnter, &buoy, {"enter Buoy"}},
      {ContactKind::TriggerExit, &buoy, {"enter Buoy", "exit Buoy"}},
      {ContactKind::CollisionEnter, &rock, {"enter Buoy", "exit Buoy", "collision Rock"}},
      {ContactKind::CollisionExit, &rock, {"enter Buoy", "exit Buoy", "collision Rock"}},  // not reported
  };
  for (const Case& c : cases) {
    player_->OnContact2D(Contact2D{c.kind, c.other->GetHandle(), c.other->Name()});
    EXPECT_EQ(heard_, c.heard);
  }
}

TEST_F(PlayerControllerTest, AContactWithoutItsCallbackDoesNothing) {
  // One callback is removed and the others stay, so the exit below shows that a missing one does
  // not hold back the rest.
  player_->JsOnPlayerEnter = nullptr;
  SceneObject& buoy = SceneObject::Create("Buoy");
  player_->OnContact2D(Contact2D{ContactKind::TriggerEnter, buoy.GetHandle(), "Buoy"});
  player_->OnContact2D(Contact2D{ContactKind::TriggerExit, buoy.GetHandle(), "Buoy"});
  EXPECT_EQ(heard_, std::vector<std::string>{"exit Buoy"});
}

// Through the physics system: the boat's collider is off in its scene until Init, and a buoy
// destroyed inside the enter still gives its exit, with its name.
TEST_F(PlayerControllerTest, InitTurnsTheBoatsColliderOnAndABuoyGoneInItsEnterStillExits) {
  keelson::physics2d::Physics2D::AddTo(*engine_);
  // Without gravity the boat stays at the origin, on top of the buoy, so the disabled collider is
  // the one reason for the first five frames to pass in silence.
  boat_->AddComponent<keelson::physics2d::Rigidbody2D>().gravityScale = 0;
  auto& hull = boat_->AddComponent<keelson::physics2d::CircleCollider2D>();
  hull.SetEnabled(false);
  SceneObject& buoy = SceneObject::Create("Buoy");
  buoy.AddComponent<keelson::physics2d::CircleCollider2D>().isTrigger = true;
  Frames(5);
  EXPECT_TRUE(heard_.empty());
  // Installed before Init so that the very first contact meets it. The buoy is destroyed while its
  // own enter is being reported, so the later exit has to get the name without the live object.
  player_->JsOnPlayerEnter = [&](std::string name) {
    heard_.push_back("enter " + name);
    buoy.Destroy();
  };
  player_->Init();
  EXPECT_TRUE(hull.Enabled());
  Frames(5);
  EXPECT_EQ(heard_, (std::vector<std::string>{"enter Buoy", "exit Buoy"}));
}

TEST_F(PlayerControllerTest, AnglesReachTheBoatOnlyAfterInit) {
  // Before Init the controller has no boat, so these angles are dropped without an error. They are
  // not kept for later either, which is why both are given again after Init.
  player_->SetAngle(45);
  player_->SetSailAngle(30);
  EXPECT_TRUE(SameRotation(hull_->GetTransform().LocalRotation(), {0, 0, 0}));
  player_->Init();
  EXPECT_EQ(player_->boatControlelr.Get(), controller_);
  player_->SetAngle(45);
  player_->SetSailAngle(30);
  EXPECT_TRUE(SameRotation(hull_->GetTransform().LocalRotation(), {0, 0, -45}));
  // The second sail is checked to show that the angle goes to more than the first one in the list.
  EXPECT_TRUE(SameRotation(sails_[1]->GetTransform().LocalRotation(), {0, 180, 60}));
}

}  // namespace
