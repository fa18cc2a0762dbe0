/*
 * Checks tweens by stepping time by hand and comparing the values that come out. Most tests make a
 * TweenRunner, start a tween on it whose getter and setter work on a local variable, call Update
 * with chosen seconds and then read that variable, the callback counters and the runner's count.
 * The sequence tests build their steps without a runner and hand over the whole sequence to Play.
 * The last test lets an engine step drive the runner instead. Expected numbers depend on the ease,
 * so tests with simple proportions set Linear, while the others count on OutQuad.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/tween/tween_system.h"

namespace keelson::tween {
namespace {

using engine::Color;
using engine::Vector2;

// The getter and setter capture this, so a Box has to stay alive and in place for as long as its
// tween may run.
struct Box {
  float value = 0;
  std::shared_ptr<Tween> To(TweenRunner& runner, float end, float duration) {
    return runner.To<float>([this] { return value; }, [this](float v) { value = v; }, end, duration);
  }
};

TEST(TweenEasing, EveryCurveStartsAtZeroEndsAtOneAndHasAName) {
  for (const char* name :
       {"Linear", "InQuad", "OutQuad", "InOutQuad", "InCubic", "OutCubic", "InOutCubic", "InSine", "OutSine",
        "InOutSine", "InBack", "OutBack", "OutBounce", "OutElastic"}) {
    SCOPED_TRACE(name);
    auto ease = EaseByName(name);
    ASSERT_TRUE(ease);
    // Both ends must hold for the curves that overshoot or bounce in between too, or a tween would
    // start with a jump or stop beside its end value.
    EXPECT_FLOAT_EQ(Evaluate(*ease, 0), 0);
    EXPECT_FLOAT_EQ(Evaluate(*ease, 1), 1);
  }
  EXPECT_FALSE(EaseByName("OutQuadratic"));
}

TEST(TweenEasing, MidpointsOfTheCommonCurves) {
  struct Case {
    Ease ease;
    float at, expected;
  } cases[] = {{Ease::Linear, 0.25f, 0.25f},   {Ease::InQuad, 0.5f, 0.25f},
               {Ease::OutQuad, 0.5f, 0.75f},   {Ease::InOutQuad, 0.25f, 0.125f},
               {Ease::OutCubic, 0.5f, 0.875f}, {Ease::InOutSine, 0.5f, 0.5f}};
  // InOutQuad at 0.25 is still in its first half, 2 * 0.25 * 0.25 = 0.125, and OutCubic at 0.5 is
  // 1 - 0.5 * 0.5 * 0.5 = 0.875.
  for (const auto& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.at), c.expected, 1e-5f);
}

TEST(Tween, OutQuadByDefaultFromTheValueAtTheStart) {
  TweenRunner runner;
  Box box{10};
  auto t = box.To(runner, 20, 1.0f);
  EXPECT_EQ(t->GetEase(), Ease::OutQuad);
  box.value = 0;  // the start value is read when the tween begins, not when it is made
  // OutQuad at half time is 0.75, so from 0 to 20 the value is 15. Had the 10 been kept from the
  // making of the tween, it would be 17.5.
  runner.Update(0.5f);
  EXPECT_FLOAT_EQ(box.value, 15);
  // The total of 1.1 s runs past the duration; the value stops at 20 and the runner lets go of the
  // tween in the same update.
  runner.Update(0.6f);
  EXPECT_FLOAT_EQ(box.value, 20);
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(runner.Count(), 0u);
}

TEST(Tween, ColourAndVectorValues) {
  TweenRunner runner;
  Color colour{0, 0, 0, 1};
  Vector2 position{0, 0};
  runner.To<Color>([&] { return colour; }, [&](Color c) { colour = c; }, Color{1, 0.5f, 0, 0}, 1)
      ->SetEase(Ease::Linear);
  runner.To<Vector2>([&] { return position; }, [&](Vector2 v) { position = v; }, Vector2{100, -50}, 2)
      ->SetEase(Ease::Linear);
  // Half of the 1 s colour tween has gone, but only a quarter of the 2 s vector tween, hence 25
  // and -12.5.
  runner.Update(0.5f);
  EXPECT_EQ(colour, (Color{0.5f, 0.25f, 0, 0.5f}));
  EXPECT_EQ(position, (Vector2{25, -12.5f}));
}

TEST(Tween, UpdatedInStartOrderAndOneStartedDuringAnUpdateWaits) {
  TweenRunner runner;
  std::vector<std::string> order;
  Box late;
  for (const char* name : {"a", "b", "c"}) {
    auto t = Tween::Interval(1);
    t->OnUpdate([&order, name, &runner, &late] {
      order.push_back(name);
      // The size is 2 at b's turn in the first update only (it is 5 in the second), so exactly one
      // late tween is started.
      if (std::string(name) == "b" && order.size() == 2)
        late.To(runner, 1, 1)->OnUpdate([&] { order.push_back("late"); });
    });
    runner.Play(t);
  }
  runner.Update(0.1f);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  runner.Update(0.1f);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "late"}));
}

TEST(Tween, KillWithAndWithoutCompletion) {
  // At 0.5 s OutQuad has covered 0.75 of the way to 10, so a plain kill leaves 7.5 and a
  // completing one jumps to 10.
  struct Case {
    bool complete;
    float value;
    int completions;
  } cases[] = {{false, 7.5f, 0}, {true, 10, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.complete);
    TweenRunner runner;
    Box box;
    int completions = 0;
    auto t = box.To(runner, 10, 1);
    t->SetEase(Ease::OutQuad).OnComplete([&] { ++completions; });
    runner.Update(0.5f);
    t->Kill(c.complete);
    t->Kill(true);  // a second kill changes nothing
    runner.Update(1);
    EXPECT_FLOAT_EQ(box.value, c.value);
    EXPECT_EQ(completions, c.completions);
    EXPECT_EQ(runner.Count(), 0u);
  }
}

TEST(Tween, DelayHoldsTheStart) {
  TweenRunner runner;
  Box box{5};
  box.To(runner, 10, 1)->SetDelay(0.5f).SetEase(Ease::Linear);
  runner.Update(0.4f);
  box.value = 0;
  // Linear from 0 to 10 gives 1 after 0.1 s; a start value read before the delay would give 5.5.
  runner.Update(0.2f);  // 0.1 s past the delay, from the value at the start
  EXPECT_NEAR(box.value, 1, 1e-5f);
}

struct Widget : engine::EngineObject {
  float alpha = 1;
};

TEST(TweenTarget, ADestroyedTargetEndsItsTweenWithoutSetOrCompletion) {
  TweenRunner runner;
  int sets = 0, completions = 0;
  auto widget = std::make_unique<Widget>();
  auto shared = std::make_shared<Box>();
  // Getter and setter touch neither target, so the counters alone show whether a tween still acts
  // after its target has gone.
  auto byHandle = runner.To<float>([] { return 0.0f; }, [&](float) { ++sets; }, 1, 1);
  byHandle->SetTarget(TweenTarget::Of(*widget)).OnComplete([&] { ++completions; });
  auto byPointer = runner.To<float>([] { return 0.0f; }, [&](float) { ++sets; }, 1, 1);
  // A weak pointer does not keep the Box alive, so the reset below really destroys it.
  byPointer->SetTarget(TweenTarget::Of(std::weak_ptr<const void>(shared))).OnComplete([&] { ++completions; });
  runner.Update(0.1f);
  EXPECT_EQ(sets, 2);
  widget.reset();
  shared.reset();
  runner.Update(0.1f);
  byHandle->Kill(true);  // completing a tween whose target is gone does not touch it either
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(byHandle->IsActive());
  EXPECT_FALSE(byPointer->IsActive());
  EXPECT_EQ(runner.Count(), 0u);
}

TEST(TweenSequence, StepsOneAfterAnotherWithTheTimeCarriedOver) {
  TweenRunner runner;
  Box a, b;
  std::vector<std::string> events;
  auto seq = Sequence::Make();
  auto first = Tween::Of<float>([&] { return a.value; }, [&](float v) { a.value = v; }, 10, 1);
  first->SetEase(Ease::Linear);
  auto second = Tween::Of<float>([&] { return b.value; }, [&](float v) { b.value = v; }, 4, 1);
  second->SetEase(Ease::Linear);
  seq->Append(first).AppendCallback([&] { events.push_back("between"); }).AppendInterval(0.5f).Append(second);
  seq->OnComplete([&] { events.push_back("done"); });
  runner.Play(seq);
  // The first step uses 1 s, the callback runs, and the remaining 0.25 s goes into the 0.5 s
  // interval.
  runner.Update(1.25f);
  EXPECT_FLOAT_EQ(a.value, 10);
  EXPECT_EQ(events, (std::vector<std::string>{"between"}));
  EXPECT_FLOAT_EQ(b.value, 0);
  runner.Update(0.5f);  // 0.25 s of the interval left, then 0.25 s of the second
  EXPECT_FLOAT_EQ(b.value, 1);
  // Completing takes the running step to its end value, 4, and does not run the callback that has
  // already fired.
  seq->Kill(true);
  EXPECT_FLOAT_EQ(b.value, 4);
  EXPECT_EQ(events, (std::vector<std::string>{"between", "done"}));
}

TEST(TweenSequence, KillWithoutCompletionStopsTheRest) {
  TweenRunner runner;
  Box a, b;
  auto seq = Sequence::Make();
  seq->Append(Tween::Of<float>([&] { return a.value; }, [&](float v) { a.value = v; }, 1, 1))
      .Append(Tween::Of<float>([&] { return b.value; }, [&](float v) { b.value = v; }, 1, 1));
  runner.Play(seq);
  runner.Update(0.5f);
  seq->Kill();
  runner.Update(5);
  // The first step was stopped at 0.75, and the second never began although 5 s went by.
  EXPECT_LT(a.value, 1);
  EXPECT_FLOAT_EQ(b.value, 0);
}

TEST(TweenSystem, RunsTheActiveRunnerEveryFrame) {
  engine::Engine engine;
  auto& system = TweenSystem::AddTo(engine);
  ASSERT_EQ(TweenSystem::Active(), &system.Runner());
  Box box;
  box.To(*TweenSystem::Active(), 1, 0.5f)->SetEase(Ease::Linear);
  engine.Step(0.25);
  EXPECT_NEAR(box.value, 0.5f, 1e-5f);
  engine.Step(0.25);
  EXPECT_FLOAT_EQ(box.value, 1);
}

}  // namespace
}  // namespace keelson::tween
