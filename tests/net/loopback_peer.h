#pragma once
// The far end of a channel under test: a plain blocking-socket server on 127.0.0.1 that accepts one
// connection and then reads without blocking, so the test's main thread can pump frames meanwhile.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Keelson::testing {

class LoopbackPeer {
 public:
  LoopbackPeer();
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  uint16_t Port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string Address() const;

  // Blocks until a client has connected (the kernel completes the handshake before this).
  void Accept();
  void Write(const std::vector<uint8_t>& bytes);
  // Appends whatever has arrived to Received(); false once the client has closed.
  bool Poll();
  const std::vector<uint8_t>& Received() const { return received_; }
  // Graceful close (FIN) or abortive close (RST).
  void Close();
  void Reset();

 private:
  int listener_ = -1;
  int connection_ = -1;
  uint16_t port_ = 0;
  std::vector<uint8_t> received_;
};

// A port on 127.0.0.1 with nothing listening on it.
uint16_t ClosedPort();

// Size field (big-endian) followed by the payload.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& payload);
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);
// `size` bytes of a pattern that differs for every seed and position.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed);

}  // namespace Keelson::testing
