#pragma once
// Audio sources play sample data (the content system's audio clips implement AudioSamples) through
// the audio device of the front-end (display/audio_output.h), which mixes every playing source on its
// own thread. A source's state is the main thread's; the mixer works on a copy taken once a frame and
// reports back how far each voice got, so isPlaying turns false in the frame after a clip ends.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"

namespace keelson::engine {

class AudioSamples {
 public:
  virtual ~AudioSamples() = default;
  virtual int Channels() const = 0;
  virtual int Frequency() const = 0;
  // Floats in [-1, 1], channels interleaved.
  virtual std::span<const float> Samples() const = 0;
};

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioSamples> clip;
  float volume = 1;  // 0 to 1
  float pitch = 1;   // playback speed; 0 holds the sound
  bool loop = false;
  static constexpr auto kFields =
      Fields(Field("volume", &AudioSource::volume, "0 to 1"),
             Field("pitch", &AudioSource::pitch, "The playback speed; 0 holds the sound"),
             Field("loop", &AudioSource::loop, "Whether the clip starts again at its end"));

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool IsPlaying() const { return state_ == State::Playing; }
  bool IsPaused() const { return state_ == State::Paused; }
  // Seconds into the clip.
  double Time() const;

  enum class State : uint8_t { Stopped, Playing, Paused };
  // The mixer's side: where the voice got to, and whether it ran off the end.
  double FramePosition() const { return position_; }
  State GetState() const { return state_; }
  // Bumped by Play and Stop: the mixer's voice of an earlier generation reports nothing back.
  uint64_t Generation() const { return generation_; }
  void Advanced(double position, bool ended);

 private:
  State state_ = State::Stopped;
  double position_ = 0;  // in sample frames
  uint64_t generation_ = 0;
};

// The listener: the one volume over every source.
struct AudioListener {
  static float Volume();
  static void SetVolume(float volume);
};

}  // namespace keelson::engine
