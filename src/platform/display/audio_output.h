#pragma once
// Sound out through SDL's audio device: every playing audio source of the engine mixed into one
// stereo float stream on SDL's audio thread. Headless runs use SDL's dummy driver, which consumes the
// stream at the real rate without a sound card, so playback still advances and ends. Once a frame
// (present phase) the sources' state goes to the mixer and the mixer's progress comes back, under
// SDL's device lock: the only lock the main thread takes for audio.
// The device opens in the first frame a source plays, so a run that plays nothing never starts SDL's
// audio (nor waits, at its end, for the device to drain: 40 ms of every short run). A window tries
// the system's driver, then the dummy one; when the system's opens nothing the game runs without
// sound, said once in a line of the host's own (the sound library's messages are kept off the terminal).
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace keelson::display {

struct SdlLibrary;

class AudioOutput {
 public:
  explicit AudioOutput(bool dummyDriver);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void Install(engine::Engine& engine);
  bool IsOpen() const { return device_ != 0; }
  int Frequency() const { return frequency_; }  // 0 until open

 private:
  struct Voice;
  class Sync;
  static void Mix(void* self, unsigned char* stream, int bytes);
  // Opens the device the first time it is asked; true when it is open.
  bool Open();
  // SDL's reason when the driver opens no device.
  std::string OpenWith(bool dummyDriver);

  bool dummyDriver_;
  bool tried_ = false;
  const SdlLibrary* sdl_ = nullptr;  // from the first open that finds SDL
  unsigned device_ = 0;
  int frequency_ = 0;
  std::vector<Voice> voices_;  // under the device lock
};

}  // namespace keelson::display
