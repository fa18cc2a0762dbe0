// Audio sources under SDL's dummy driver: the device opens with the first sound, a clip plays to its
// end, a loop keeps going round, stop and pause hold it, and a source destroyed while playing leaves
// the mixer.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/display/audio_output.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/scene_object.h"
#include "support/engine_fixture.h"
#include "support/frames_until.h"

namespace keelson::testing {
namespace {

using engine::AudioSource;

class Tone final : public engine::AudioSamples {
 public:
  // The frame count is truncated before it is multiplied by the channels, so the buffer always
  // holds whole frames. For example, 0.2 seconds in stereo gives 1600 frames and 3200 samples.
  Tone(double seconds, int channels) : channels_(channels), samples_(size_t(seconds * 8000) * channels) {
    for (size_t i = 0; i < samples_.size(); ++i) samples_[i] = 0.5f * std::sin(float(i) * 0.1f);
  }
  int Channels() const override { return channels_; }
  int Frequency() const override { return 8000; }
  std::span<const float> Samples() const override { return samples_; }

 private:
  int channels_;
  std::vector<float> samples_;
};

class AudioTest : public EngineTest {
 protected:
  AudioTest() { output_.Install(*engine_); }
  // The engine belongs to the base fixture and would otherwise outlive output_, because a derived
  // class's members are destroyed before its base.
  ~AudioTest() override { engine_.reset(); }  // its audio system refers to the output

  AudioSource& Source(double seconds, int channels = 1) {
    auto& source = engine::SceneObject::Create("speaker").AddComponent<AudioSource>();
    source.clip = std::make_shared<Tone>(seconds, channels);
    return source;
  }

  display::AudioOutput output_{true};
};

// A run that plays nothing never starts SDL's audio (nor waits for it to drain when it ends).
TEST_F(AudioTest, TheDeviceOpensInTheFirstFrameASourcePlays) {
  AudioSource& source = Source(0.2);
  Frames(3);
  EXPECT_FALSE(output_.IsOpen());
  source.Play();
  Frames(1);
  EXPECT_TRUE(output_.IsOpen());
  EXPECT_EQ(output_.Frequency(), 48000);
}

TEST_F(AudioTest, ClipPlaysToItsEnd) {
  for (int channels : {1, 2}) {
    AudioSource& source = Source(0.2, channels);
    source.Play();
    Frames(1);
    EXPECT_TRUE(source.IsPlaying());
    // Time() reads 0 again once the clip has ended, so the furthest position has to be gathered
    // while the frames run.
    double furthest = 0;
    EXPECT_TRUE(FramesUntil(
        [&] {
          Frames(1);
          furthest = std::max(furthest, source.Time());
        },
        [&] { return !source.IsPlaying(); }))
        << channels << " channels";
    EXPECT_GT(furthest, 0.05);
    EXPECT_EQ(source.Time(), 0);
  }
}

TEST_F(AudioTest, LoopGoesRoundUntilStopped) {
  AudioSource& source = Source(0.05);
  source.loop = true;
  source.Play();
  double last = 0;
  bool wrapped = false;
  EXPECT_TRUE(FramesUntil(
      [&] {
        Frames(1);
        // A position lower than the previous frame's, say 0.01 after 0.04 in this 0.05 second
        // clip, can only mean the loop went round. The flag stays set once that has been seen.
        wrapped = wrapped || source.Time() < last;
        last = source.Time();
      },
      [&] { return wrapped; }));
  EXPECT_TRUE(source.IsPlaying());
  source.Stop();
  Frames(3);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.Time(), 0);
}

TEST_F(AudioTest, PauseHoldsThePositionAndUnPauseGoesOn) {
  // Five seconds is far longer than the test plays, so the clip does not end by itself and pass
  // for a pause.
  AudioSource& source = Source(5);
  source.Play();
  EXPECT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return source.Time() > 0.02; }));
  source.Pause();
  Frames(1);
  // The position is read one frame after Pause, and from there on it must stay exactly equal, not
  // merely close.
  const double held = source.Time();
  for (int i = 0; i < 5; ++i) Frames(1);
  EXPECT_EQ(source.Time(), held);
  EXPECT_TRUE(source.IsPaused());
  source.UnPause();
  EXPECT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return source.Time() > held; }));
}

TEST_F(AudioTest, PlayWithoutAClipAndADestroyedSourceAreHarmless) {
  auto& silent = engine::SceneObject::Create("silent").AddComponent<AudioSource>();
  silent.Play();
  EXPECT_FALSE(silent.IsPlaying());
  AudioSource& doomed = Source(5);
  doomed.Play();
  Frames(2);
  // The reference doomed is dead after this call. The frames that follow have no expectation of
  // their own; they pass if the mixer runs on without touching the destroyed source.
  doomed.Owner().DestroyImmediate();
  Frames(5);
}

}  // namespace
}  // namespace keelson::testing
