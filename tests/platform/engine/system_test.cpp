// Systems in frame phases: the order of a frame, components joining and leaving the systems of their
// kind, the fixed step and scene notifications.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/routine.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

using SystemTest = keelson::testing::EngineTest;

// One record shared by the systems and components below, which gives their calls a common order.
// It outlives a single test, so each test that reads it clears it first.
std::vector<std::string> gCalls;

// Writes each notification as one string: "a@Frame" for a run, "a+Main" for a scene loaded and
// "a-Main" for one unloaded.
class Recording final : public System {
 public:
  explicit Recording(std::string name) : name_(std::move(name)) {}
  void Run(const PhaseStep& step) override {
    gCalls.push_back(name_ + "@" + std::string(PhaseName(step.phase)));
  }
  void OnSceneLoaded(const SceneChange& change) override { gCalls.push_back(name_ + "+" + change.scene.Name()); }
  void OnSceneUnloaded(const SceneChange& change) override {
    gCalls.push_back(name_ + "-" + change.scene.Name());
  }

 private:
  std::string name_;
};

class Framed : public Component {
 protected:
  void OnFrame(const FrameStep&) override { gCalls.push_back("component.frame"); }
  void OnLateFrame(const FrameStep&) override { gCalls.push_back("component.late"); }
};

class Sail : public Component {
 public:
  explicit Sail(std::string name = "sail") : name(std::move(name)) {}
  std::string name;
};
class Jib final : public Sail {
 public:
  Jib() : Sail("jib") {}
};
class Hull final : public Component {};

// Names its members in each run; can make one member enable another during the run.
class Sails final : public ComponentSystem<Sail> {
 public:
  void Run(const PhaseStep&) override {
    std::string names;
    ForEachMember([&](Sail& s) {
      names += (names.empty() ? "" : ",") + s.name;
      // The exchange empties onRun before calling it, so the action happens once, at the first
      // member visited, and not again for later members or runs.
      if (onRun) std::exchange(onRun, nullptr)();
    });
    // A run without members records an empty string, so runs.back() always speaks of the latest
    // run.
    runs.push_back(names);
  }
  size_t Count() const { return MemberCount(); }
  std::vector<std::string> runs;
  std::function<void()> onRun;
};

// A system at a place of its own, recording its name.
class Placed final : public System {
 public:
  explicit Placed(SystemPlace place) : place_(std::move(place)) {}
  SystemPlace Place() const override { return place_; }
  void Run(const PhaseStep&) override {
    // The name "throws" makes the system fail instead of recording itself.
    if (place_.name == "throws") throw std::runtime_error("the mast broke");
    gCalls.push_back(place_.name);
  }

 private:
  SystemPlace place_;
};

// Keeps one entry per run, so the number of entries is the number of fixed steps taken.
class Stepper final : public System {
 public:
  void Run(const PhaseStep& step) override { deltas.push_back(step.deltaTime); }
  std::vector<float> deltas;
};

TEST_F(SystemTest, AFrameRunsThePhasesInOrderAndEachPhaseItsSystemsInTheOrderAdded) {
  gCalls.clear();
  // The phases are filled from last to first, so the order seen later can come only from the
  // phases themselves.
  for (Phase phase : {Phase::Present, Phase::Render, Phase::LateFrame, Phase::Frame, Phase::FixedStep,
                      Phase::Input})
    engine_->AddSystem(std::make_unique<Recording>("a"), phase);
  engine_->AddSystem(std::make_unique<Recording>("b"), Phase::Frame);
  auto& object = SceneObject::Create("ship");
  object.AddComponent<Framed>();
  // A fixed step as long as the frame gives one fixed step per frame, hence a single
  // "a@FixedStep".
  Time::SetFixedDeltaTime(0.02f);
  engine_->Step(0.02);  // the component starts this frame
  gCalls.clear();
  engine_->Step(0.02);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a@Input", "a@FixedStep", "component.frame", "a@Frame", "b@Frame",
                                              "component.late", "a@LateFrame", "a@Render", "a@Present"}));
}

TEST_F(SystemTest, RoutinesResumeAfterTheFrameCallbacksAndBeforeLaterFrameSystems) {
  gCalls.clear();
  auto& object = SceneObject::Create("ship");
  auto& framed = object.AddComponent<Framed>();
  Frames(1);
  // Returning true keeps the routine going, and leaving the yield value untouched resumes it in
  // the next frame.
  framed.StartRoutine(MakeRoutine("every frame", [](YieldValue&) {
    gCalls.push_back("routine");
    return true;
  }));
  engine_->AddSystem(std::make_unique<Recording>("after"), Phase::Frame);
  Frames(1);
  // Drops what the frames of starting up recorded, leaving one settled frame to compare.
  gCalls.clear();
  Frames(1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"component.frame", "routine", "after@Frame", "component.late"}));
}

TEST_F(SystemTest, ComponentsOfTheSystemsKindJoinWhenEnabledAndLeaveWhenDisabledOrGone) {
  auto& sails = engine_->AddSystem(std::make_unique<Sails>(), Phase::Frame);
  auto& ship = SceneObject::Create("ship");
  auto& main = ship.AddComponent<Sail>("main");
  ship.AddComponent<Hull>();
  auto& jib = ship.AddComponent<Jib>();  // a derived kind joins too
  auto& mast = SceneObject::Create("mast");
  mast.SetParent(&ship);
  mast.AddComponent<Sail>("top");
  Frames(1);
  EXPECT_EQ(sails.runs.back(), "main,jib,top");

  main.SetEnabled(false);
  Frames(1);
  EXPECT_EQ(sails.runs.back(), "jib,top");
  main.SetEnabled(true);  // joins again at the end, as enable order goes
  mast.SetActive(false);  // an inactive object's components leave
  Frames(1);
  EXPECT_EQ(sails.runs.back(), "jib,main");
  jib.Destroy();
  mast.SetActive(true);
  Frames(1);  // the destroyed one is still there in the frame of its deferred destruction
  EXPECT_EQ(sails.runs.back(), "jib,main,top");
  Frames(1);
  EXPECT_EQ(sails.runs.back(), "main,top");
  EXPECT_EQ(sails.Count(), 2u);
  // Destroying the ship takes its child, the mast, along, so "top" leaves together with "main".
  // Being immediate, it needs no extra frame as the deferred destruction above did.
  ship.DestroyImmediate();
  Frames(1);
  EXPECT_EQ(sails.runs.back(), "");
  EXPECT_EQ(sails.Count(), 0u);
}

TEST_F(SystemTest, AMemberThatJoinsDuringARunWaitsForTheNextRun) {
  auto& sails = engine_->AddSystem(std::make_unique<Sails>(), Phase::Frame);
  auto& ship = SceneObject::Create("ship");
  ship.AddComponent<Sail>("main");
  // The component is added while the system is walking its members. The walk covers only those
  // present when it began, so "late" is first seen in the second run.
  sails.onRun = [&] { ship.AddComponent<Sail>("late"); };
  Frames(1);
  EXPECT_EQ(sails.runs.back(), "main");
  Frames(1);
  EXPECT_EQ(sails.runs.back(), "main,late");
}

TEST_F(SystemTest, ASystemAddedLaterTakesTheActiveComponentsAndHearsOfTheLoadedScenes) {
  gCalls.clear();
  auto& ship = SceneObject::Create("ship");
  ship.AddComponent<Sail>("main");
  auto& off = SceneObject::Create("off");
  // Disabled before the system exists, so it is not among the components the system picks up.
  off.AddComponent<Sail>("furled").SetEnabled(false);
  auto& sails = engine_->AddSystem(std::make_unique<Sails>(), Phase::Frame);
  Frames(1);
  EXPECT_EQ(sails.runs.back(), "main");

  engine_->AddSystem(std::make_unique<Recording>("r"), Phase::Render);
  // No frame has run since the system was added, so both notifications came from AddSystem itself,
  // the persistent scene first.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r+Persistent", "r+Main"}));
}

TEST_F(SystemTest, SystemsHearOfScenesLoadedAndUnloaded) {
  engine_->AddSystem(std::make_unique<Recording>("r"), Phase::Frame);
  // Adding the system already reported the scenes loaded at that time; clearing leaves only the
  // changes made below.
  gCalls.clear();
  Scene& harbour = SceneManager::Load("Harbour", SceneLoadMode::Additive, {});
  SceneManager::Load("Open sea", SceneLoadMode::Additive, {});
  SceneManager::Unload(harbour);
  SceneManager::Load("Storm", SceneLoadMode::Single, {});  // unloads every other scene but the persistent one
  // A single load unloads the old scenes in the order they were loaded and reports the new scene
  // last. Harbour is absent from that part because it was already gone.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r+Harbour", "r+Open sea", "r-Harbour", "r-Main", "r-Open sea",
                                              "r+Storm"}));
}

TEST_F(SystemTest, FixedStepsCoverTheGameTimeAtTheirOwnRateAndCatchUpWithinTheCap) {
  auto& stepper = engine_->AddSystem(std::make_unique<Stepper>(), Phase::FixedStep);
  Time::SetFixedDeltaTime(0.02f);
  Time::SetMaxFixedStepsPerFrame(4);
  // The time owed carries over from row to row, so the rows depend on their order. The first frame
  // pays 2 x 0.02 of 0.05; the second adds 0.05 to the 0.01 left and pays three steps. After the
  // stall nothing is still owed, or the last row would take four steps rather than one.
  const struct {
    double frame;
    size_t steps;
  } frames[] = {
      {0.05, 2},  // 0.01 left over
      {0.05, 3},  // 0.06 owed
      {0.01, 0},  // less than one step owed
      {0.01, 1},
      {1.0, 4},   // a stall: four steps, and the rest is let go
      {0.02, 1},
  };
  for (const auto& f : frames) {
    stepper.deltas.clear();
    engine_->Step(f.frame);
    EXPECT_EQ(stepper.deltas.size(), f.steps) << "a frame of " << f.frame << " s";
    for (float d : stepper.deltas) EXPECT_FLOAT_EQ(d, 0.02f);
  }
  // At scale 0 game time stands still, so ten frames add nothing to the time owed.
  Time::SetTimeScale(0);
  stepper.deltas.clear();
  Frames(10);
  EXPECT_TRUE(stepper.deltas.empty()) << "paused game time needs no step";
}

TEST_F(SystemTest, APhaseRunsItsSystemsByTheirPlacesNotByTheOrderAdded) {
  // A place is a name, a number, the systems it runs after and the systems it runs before. Lower
  // numbers run first, and the names settle the order among the three at 0: "read wind", then
  // "steer", then "trim".
  const std::vector<SystemPlace> places = {
      {"steer", 0, {"read wind"}}, {"trim", 0, {"steer"}, {"log"}}, {"log", 5},
      {"read wind", 0},            {"early", -5},                   {"late", 9},
  };
  // Starts sorted, because next_permutation stops once it wraps round to the sorted order. From
  // here it goes through all 720 orders of adding the six systems.
  std::vector<size_t> order = {0, 1, 2, 3, 4, 5};
  do {
    // The old engine is destroyed first. Assigning the new one directly would build it while the
    // old one was still alive.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    for (size_t i : order) engine_->AddSystem(std::make_unique<Placed>(places[i]), Phase::Input);
    gCalls.clear();
    Frames(1);
    ASSERT_EQ(gCalls, (std::vector<std::string>{"early", "read wind", "steer", "trim", "log", "late"}))
        << ::testing::PrintToString(order);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(SystemTest, APlaceNamingNoSystemOrACycleIsAnErrorNamingThem) {
  const struct {
    std::vector<SystemPlace> places;
    const char* error;
  } cases[] = {
      {{{"steer", 0, {"read wind"}}},
       "the system \"steer\" runs after \"read wind\", which is no system of the Render phase"},
      {{{"steer"}, {"trim", 0, {}, {"reef"}}},
       "the system \"trim\" runs before \"reef\", which is no system of the Render phase"},
      {{{"a", 0, {"b"}}, {"b", 0, {"c"}}, {"c", 0, {"a"}}, {"free"}},
       "the places of the systems \"a\", \"b\", \"c\" of the Render phase order them in a cycle"},
  };
  for (const auto& c : cases) {
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    // Adding is outside the try block: a place may name a system that is added later, so the
    // places are judged only when a frame runs.
    for (const auto& place : c.places) engine_->AddSystem(std::make_unique<Placed>(place), Phase::Render);
    try {
      Frames(1);
      ADD_FAILURE() << c.error;
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST_F(SystemTest, AThrowingSystemIsLoggedByNameAndTheFrameGoesOn) {
  engine_->AddSystem(std::make_unique<Placed>(SystemPlace{"throws"}), Phase::Frame);
  engine_->AddSystem(std::make_unique<Placed>(SystemPlace{"later", 10}), Phase::Frame);
  engine_->AddSystem(std::make_unique<Placed>(SystemPlace{"drawn"}), Phase::Render);
  Frames(1);
  gCalls.clear();
  Frames(1);
  // "later" shares the phase with the failing system and runs after it, and "drawn" is in a later
  // phase. Both still run.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"later", "drawn"}));
  // The log was not cleared between the frames, so it holds one failure for each, counted from
  // frame 0.
  EXPECT_EQ(log_.Texts(LogType::Exception),
            (std::vector<std::string>{"The system \"throws\" failed in frame 0: the mast broke",
                                      "The system \"throws\" failed in frame 1: the mast broke"}));
}

TEST_F(SystemTest, BadSettingsAreRefused) {
  EXPECT_THROW(engine_->AddSystem(std::unique_ptr<System>(), Phase::Frame), std::invalid_argument);
  // A step of zero or less could never use up the game time owed, and a cap of zero would allow no
  // step at all.
  EXPECT_THROW(Time::SetFixedDeltaTime(0), std::invalid_argument);
  EXPECT_THROW(Time::SetFixedDeltaTime(-1), std::invalid_argument);
  EXPECT_THROW(Time::SetMaxFixedStepsPerFrame(0), std::invalid_argument);
}

}  // namespace
}  // namespace keelson::engine
