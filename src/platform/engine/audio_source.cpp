/*
 * Play and Stop restart the position and begin a new generation, while Pause and UnPause change
 * only the state, so the mixer's voice carries on from where it was.
 */
#include "platform/engine/audio_source.h"

#include <algorithm>

namespace keelson::engine {

void AudioSource::Play() {
  if (!clip) return;
  state_ = State::Playing;
  position_ = 0;
  ++generation_;
}

void AudioSource::Stop() {
  state_ = State::Stopped;
  position_ = 0;
  ++generation_;
}

void AudioSource::Pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void AudioSource::UnPause() {
  if (state_ == State::Paused) state_ = State::Playing;
}

// Zero without a clip; frame 22050 of a 44100 Hz clip is 0.5 seconds.
double AudioSource::Time() const { return clip && clip->Frequency() > 0 ? position_ / clip->Frequency() : 0; }

void AudioSource::Advanced(double position, bool ended) {
  position_ = position;
  if (ended) Stop();
}

namespace {
float g_listenerVolume = 1;
}

float AudioListener::Volume() { return g_listenerVolume; }
void AudioListener::SetVolume(float volume) { g_listenerVolume = std::clamp(volume, 0.0f, 1.0f); }

}  // namespace keelson::engine
