#pragma once
// Runs frames until something has happened, with a pause between frames so that work on other
// threads (file reads, decoding, sockets) gets time even on a loaded machine. Bounded by wall time,
// not by a frame count: a fast loop must not give up before a slow worker has had its turn.
#include <chrono>
#include <thread>

namespace keelson::testing {

// Calls step() until done() holds or 20 s have passed; whether done() holds in the end.
template <class Step, class Done>
bool FramesUntil(Step&& step, Done&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    step();
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace keelson::testing
