/*
 * Plays the engine's audio sources through an SDL device. Each frame Sync, on the main thread,
 * opens the device if a source needs it, then takes SDL's device lock, passes the mixer's progress
 * back to the sources and rebuilds the voice list from them. SDL's audio thread calls Mix, which
 * adds those voices into the output buffer and moves their positions on. The voice list is the
 * state both threads share, and SDL holds the same lock while it runs the callback.
 */
#include "platform/display/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/sdl_library.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/shared_library.h"

#ifdef KEELSON_HAS_ALSA
#include <alsa/asoundlib.h>
#endif

namespace keelson::display {
namespace {

#ifdef KEELSON_HAS_ALSA
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA writes each of its failures to standard error, many lines for a missing sound card; the reason
// comes back through SDL's error, and the host says it once. Without ALSA there is nothing to quieten.
void QuietenSoundLibrary() {
#ifdef KEELSON_HAS_ALSA
  try {
    const engine::SharedLibrary alsa("libasound.so.2", "quietening ALSA");
    // decltype only borrows the function's type from the header, so the program needs no link to
    // ALSA.
    alsa.Get<decltype(&snd_lib_error_set_handler)>("snd_lib_error_set_handler")(&IgnoreAlsaMessage);
  } catch (const std::runtime_error&) {
  }
#endif
}

}  // namespace

using engine::AudioSource;

// What the mixer needs of one source, copied so that the audio thread never reads the source
// itself. The pointer serves only to match the voice to its source in the next frame, and the clip
// is held so its samples outlive a change on the source.
struct AudioOutput::Voice {
  const AudioSource* source;
  uint64_t generation;
  std::shared_ptr<const engine::AudioSamples> clip;
  double position;  // sample frames of the clip
  float gain, pitch;
  bool loop, paused, ended;
};

class AudioOutput::Sync final : public engine::ComponentSystem<AudioSource> {
 public:
  explicit Sync(AudioOutput& output) : output_(output) {}
  engine::SystemPlace Place() const override { return {"Audio sources", 10}; }
  void Run(const engine::PhaseStep&) override {
    // While the device is closed, look for a source that is not stopped and has a clip; without
    // one the device stays unopened.
    if (!output_.IsOpen()) {
      bool playing = false;
      ForEachMember([&](AudioSource& s) {
        playing = playing || (s.GetState() != AudioSource::State::Stopped && s.clip);
      });
      if (!playing || !output_.Open()) return;
    }
    output_.sdl_->LockAudioDevice(output_.device_);
    // The old voices are destroyed when Run returns, after the unlock, so a clip freed with them
    // does not hold up the audio thread.
    std::vector<Voice> previous;
    previous.swap(output_.voices_);
    const float listener = engine::AudioListener::Volume();
    ForEachMember([&](AudioSource& source) {
      // A voice with another generation belongs to an earlier playback, so its position must not
      // reach the source's present one.
      auto it = std::find_if(previous.begin(), previous.end(), [&](const Voice& v) {
        return v.source == &source && v.generation == source.Generation();
      });
      // Progress goes in before the state and position are read below, so the new voice carries on
      // where the mixer stopped.
      if (it != previous.end()) source.Advanced(it->position, it->ended);
      if (source.GetState() == AudioSource::State::Stopped || !source.clip) return;
      output_.voices_.push_back({&source, source.Generation(), source.clip, source.FramePosition(),
                                 std::clamp(source.volume, 0.0f, 1.0f) * listener,
                                 std::max(source.pitch, 0.0f), source.loop, source.IsPaused(), false});
    });
    output_.sdl_->UnlockAudioDevice(output_.device_);
  }

 private:
  AudioOutput& output_;
};

AudioOutput::AudioOutput(bool dummyDriver) : dummyDriver_(dummyDriver) {}

bool AudioOutput::Open() {
  // Only the first call tries the drivers; after a failure, later frames return here at once.
  if (tried_) return IsOpen();
  tried_ = true;
  QuietenSoundLibrary();
  const std::string failed = OpenWith(dummyDriver_);
  if (failed.empty()) return true;
  engine::EngineLog::Warning("Keelson: " + failed + "; the game runs without sound");
  // The silent driver keeps the game's sounds advancing and ending as they would when heard.
  if (!dummyDriver_) OpenWith(true);
  return IsOpen();
}

std::string AudioOutput::OpenWith(bool dummyDriver) {
  try {
    sdl_ = &Sdl("sound");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // The silent driver over SDL_AUDIODRIVER too: it is the one that always opens.
  if (dummyDriver)
    sdl_->SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  else
    sdl_->ResetHint(SDL_HINT_AUDIODRIVER);
  if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("audio cannot start: ") + sdl_->GetError();
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOutput::Mix;
  want.userdata = this;
  // Allowing no changes (the last 0) makes SDL convert to the requested format, so Mix can count
  // on stereo floats.
  device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // Copied before the subsystem shuts down, since later SDL calls may replace the error text.
    const std::string reason = sdl_->GetError();
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    return "no audio device opens: " + reason;
  }
  frequency_ = have.freq;
  // SDL opens devices paused. The callback starts only here, once frequency_, which Mix divides
  // by, is set.
  sdl_->PauseAudioDevice(device_, 0);
  return {};
}

AudioOutput::~AudioOutput() {
  if (!IsOpen()) return;
  // Closing the device ends the callbacks, which must happen before voices_ is destroyed.
  sdl_->CloseAudioDevice(device_);
  sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Install(engine::Engine& engine) {
  // The engine's system keeps a reference to this object, which must therefore outlive the
  // engine's frames.
  engine.AddSystem(std::make_unique<Sync>(*this), engine::Phase::Present);
}

void AudioOutput::Mix(void* self, unsigned char* stream, int bytes) {
  auto& output = *static_cast<AudioOutput*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  // One stereo frame is two floats, 8 bytes: a buffer of 8192 bytes holds 1024 frames.
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  // Voices are added onto the buffer, so it must start as silence; with no voices it stays so.
  std::memset(stream, 0, static_cast<size_t>(bytes));
  for (Voice& v : output.voices_) {
    if (v.paused || v.ended) continue;
    const int channels = v.clip->Channels();
    const auto samples = v.clip->Samples();
    const double length = channels > 0 ? double(samples.size() / static_cast<size_t>(channels)) : 0;
    // A clip without frames ends at once, which also keeps a looping one away from fmod by zero.
    if (length == 0) {
      v.ended = true;
      continue;
    }
    // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz device moves 0.91875
    // each time. Pitch 0 stays on one frame.
    const double step = double(v.pitch) * v.clip->Frequency() / output.frequency_;
    for (int f = 0; f < frames; ++f) {
      if (v.position >= length) {
        if (!v.loop) {
          v.ended = true;
          break;
        }
        // Keeps the overshoot so the loop stays in time: position 100.5 in a clip of 100 frames
        // goes on at 0.5.
        v.position = std::fmod(v.position, length);
      }
      // The fraction is dropped, with no blending between frames. Samples are interleaved, so
      // stereo frame 3 starts at index 6.
      const size_t at = static_cast<size_t>(v.position) * static_cast<size_t>(channels);
      const float left = samples[at], right = channels > 1 ? samples[at + 1] : left;
      out[2 * f] += left * v.gain;
      out[2 * f + 1] += right * v.gain;
      v.position += step;
    }
  }
  // Clamped after all voices are summed: 0.8 and 0.7 together give 1.5, sent out as 1.0.
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace keelson::display
