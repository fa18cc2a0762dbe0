// The weather manager: which effect each weather number shows, the lights' colours after the 2 s
// fades, calls that overlap, and a light destroyed while it fades.
#include "world/weather/weather_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/engine/scene_object.h"
#include "platform/tween/tween_system.h"
#include "support/engine_fixture.h"

namespace {

using keelson::engine::Color;
using keelson::engine::Light;
using keelson::engine::Light2D;
using keelson::engine::SceneObject;

// In rain or snow the 2D light goes to grey and the 3D light to black; in clear weather both go to
// white.
constexpr Color kWhite{1, 1, 1, 1}, kGrey{0.5f, 0.5f, 0.5f, 1}, kBlack{0, 0, 0, 1};
constexpr int kFadeFrames = 120;  // 2 s at 60 frames a second

void ExpectColor(Color actual, Color expected, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, 1e-4) << what;
  EXPECT_NEAR(actual.g, expected.g, 1e-4) << what;
  EXPECT_NEAR(actual.b, expected.b, 1e-4) << what;
  EXPECT_NEAR(actual.a, expected.a, 1e-4) << what;
}

class WeatherManagerTest : public keelson::testing::EngineTest {
 protected:
  WeatherManagerTest() {
    // The tween system is in place before any weather is set, which Fades() needs, as it uses the
    // active system without a null check.
    keelson::tween::TweenSystem::AddTo(*engine_);
    weather_ = WeatherManager::Instance();
    const char* names[] = {"rain", "heavy rain", "snow", "heavy snow"};
    for (int i = 0; i < 4; ++i) effects_[i] = &SceneObject::Create(names[i]);
    weather_->goRain = effects_[0]->GetHandle();
    weather_->goBigRain = effects_[1]->GetHandle();
    weather_->goSnow = effects_[2]->GetHandle();
    weather_->goBigSnow = effects_[3]->GetHandle();
    light2D_ = &SceneObject::Create("2D light").AddComponent<Light2D>();
    light3D_ = &SceneObject::Create("3D light").AddComponent<Light>();
    // The manager is given handles, not pointers, so a test can destroy a light or empty a field
    // while the manager still holds it.
    weather_->globalLight2D = keelson::engine::HandleOf(*light2D_);
    weather_->globalLight3D = keelson::engine::HandleOf(*light3D_);
  }
  // Which of rain, heavy rain, snow and heavy snow show, as "1010".
  std::string Shown() const {
    std::string shown;
    for (auto* effect : effects_) shown += effect->ActiveSelf() ? '1' : '0';
    return shown;
  }
  size_t Fades() const { return keelson::tween::TweenSystem::Active()->Count(); }

  WeatherManager* weather_;
  std::array<SceneObject*, 4> effects_{};
  Light2D* light2D_;
  Light* light3D_;
};

TEST_F(WeatherManagerTest, EachWeatherShowsItsEffectAloneAndFadesTheLightsInTwoSeconds) {
  struct Case {
    int type;
    const char* shown;
    Color light2D, light3D;
  };
  // 1 to 4 each show one effect. 0, the numbers above 4 and -1 all count as clear weather.
  const Case cases[] = {
      {0, "0000", kWhite, kWhite}, {1, "1000", kGrey, kBlack}, {2, "0100", kGrey, kBlack},
      {3, "0010", kGrey, kBlack},  {4, "0001", kGrey, kBlack}, {5, "0000", kWhite, kWhite},
      {6, "0000", kWhite, kWhite}, {7, "0000", kWhite, kWhite}, {-1, "0000", kWhite, kWhite},
  };
  for (const Case& c : cases) {
    const std::string name = "weather " + std::to_string(c.type);
    // From the dull look for clear weather, from white for the others, so every fade has a way to go.
    const bool clear = c.light2D == kWhite;
    // With all four effects on beforehand, the check proves that the others are hidden, not merely
    // that one is shown.
    for (auto* effect : effects_) effect->SetActive(true);
    light2D_->color = clear ? kGrey : kWhite;
    light3D_->color = clear ? kBlack : kWhite;
    weather_->SetWeather(c.type);
    EXPECT_EQ(Shown(), c.shown) << name << ": shown at once";
    Frames(kFadeFrames / 2);
    EXPECT_NE(light2D_->color, c.light2D) << name << ": halfway, still fading";
    EXPECT_NE(light3D_->color, c.light3D) << name << ": halfway, still fading";
    // 60 frames and then 61 make 121, one past the 120 of the fade, so rounding in the frame times
    // cannot leave it just short of its end.
    Frames(kFadeFrames / 2 + 1);
    ExpectColor(light2D_->color, c.light2D, name + ", 2D light");
    ExpectColor(light3D_->color, c.light3D, name + ", 3D light");
    EXPECT_EQ(Fades(), 0u) << name;
  }
}

// The second call starts while the first call's fades are new. Both head for the same colours, so
// the lights must end there whichever writes last.
TEST_F(WeatherManagerTest, HeavyRainRightAfterRainSwapsTheEffectsAtOnce) {
  weather_->SetWeather(1);
  weather_->SetWeather(2);
  EXPECT_EQ(Shown(), "0100");
  Frames(kFadeFrames + 1);
  ExpectColor(light2D_->color, kGrey, "2D light");
  ExpectColor(light3D_->color, kBlack, "3D light");
}

// The snow's fades still run for a second after the clear call; the clear fades, started later, write
// last every frame and end last.
TEST_F(WeatherManagerTest, ClearASecondIntoSnowIsWhiteTwoSecondsAfterIt) {
  weather_->SetWeather(3);
  Frames(kFadeFrames / 2);
  weather_->SetWeather(0);
  EXPECT_EQ(Shown(), "0000");
  // Now 121 frames after the snow call and 61 after the clear call: the snow's fades are over and
  // the clear ones are about halfway.
  Frames(kFadeFrames / 2 + 1);
  EXPECT_NE(light2D_->color, kWhite) << "a second after the clear call, still fading";
  Frames(kFadeFrames / 2);
  ExpectColor(light2D_->color, kWhite, "2D light");
  ExpectColor(light3D_->color, kWhite, "3D light");
  // Another half second would reveal a leftover fade pulling the light away from white.
  Frames(30);
  ExpectColor(light2D_->color, kWhite, "2D light, later");
}

TEST_F(WeatherManagerTest, ALightDestroyedWhileFadingEndsItsFade) {
  weather_->SetWeather(1);
  Frames(30);
  // One fade for each light.
  ASSERT_EQ(Fades(), 2u);
  light2D_->Owner().DestroyImmediate();
  // The count is read after a frame, which gives the tween system its chance to drop the fade
  // whose light is gone.
  Frames(1);
  EXPECT_EQ(Fades(), 1u) << "the 3D light's fade goes on alone";
  Frames(kFadeFrames);
  ExpectColor(light3D_->color, kBlack, "3D light");
  EXPECT_EQ(Fades(), 0u);
}

// The effects start active. Weather 1 cannot reach the rain object and hides the other three,
// giving 1000. Weather 2 then shows heavy rain, and the rain object, still out of reach, stays on:
// 1100.
TEST_F(WeatherManagerTest, EmptyFieldsAreSkippedAndEmptyLightsGetNoFade) {
  weather_->goRain = {};
  weather_->globalLight3D = {};
  weather_->SetWeather(1);
  EXPECT_EQ(Shown(), "1000") << "the rain object is no longer the manager's: it is left as it was";
  EXPECT_EQ(Fades(), 1u);
  weather_->SetWeather(2);
  EXPECT_EQ(Shown(), "1100");
  Frames(kFadeFrames + 1);
  ExpectColor(light2D_->color, kGrey, "2D light");
  ExpectColor(light3D_->color, kWhite, "3D light, never faded");
}

TEST_F(WeatherManagerTest, WithoutATweenSystemTheFirstFadeAddsOne) {
  // The old engine is destroyed before the new one is built; the assignment alone would have both
  // alive for a moment. The fixture's weather_, effects_ and light pointers belong to the old
  // engine and must not be used after this, so the test makes its own.
  engine_.reset();
  engine_ = std::make_unique<keelson::engine::Engine>();
  ASSERT_EQ(keelson::tween::TweenSystem::Active(), nullptr);
  WeatherManager* weather = WeatherManager::Instance();
  auto& light = SceneObject::Create("light").AddComponent<Light2D>();
  weather->globalLight2D = keelson::engine::HandleOf(light);
  // The effect fields and the 3D light were never set on this manager, so the call also goes
  // through with those handles empty.
  weather->SetWeather(4);
  Frames(kFadeFrames + 1);
  ExpectColor(light.color, kGrey, "2D light");
}

}  // namespace
