#pragma once
// Sound out through SDL's audio device: every playing audio source of the engine mixed into one
// stereo float stream on SDL's audio thread. Headless runs use SDL's dummy driver, which consumes the
// stream at the real rate without a sound card, so playback still advances and ends. Once a frame
// (present phase) the sources' state goes to the mixer and the mixer's progress comes back, under
// SDL's device lock: the only lock the main thread takes for audio.
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/engine/engine.h"

namespace keelson::display {

class AudioUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioOutput {
 public:
  // Throws AudioUnavailable with SDL's reason.
  explicit AudioOutput(bool dummyDriver);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void Install(engine::Engine& engine);
  int Frequency() const { return frequency_; }

 private:
  struct Voice;
  class Sync;
  static void Mix(void* self, unsigned char* stream, int bytes);

  unsigned device_ = 0;
  int frequency_ = 0;
  std::vector<Voice> voices_;  // under the device lock
};

}  // namespace keelson::display
