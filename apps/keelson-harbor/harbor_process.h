#pragma once
// Runs keelson-harbor as a child process for tests, the soak and the benchmarks: starts it on a free
// loopback port, reads the port it prints, and stops it (closing its standard input) when destroyed,
// so that a crashed parent never leaves a server behind.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace harbor {

class HarborProcess {
 public:
  // `program`: path of the keelson-harbor executable (KEELSON_HARBOR_PATH for targets linking
  // keelson_harbor_process).
  explicit HarborProcess(const std::string& program = KEELSON_HARBOR_PATH);
  ~HarborProcess();
  HarborProcess(const HarborProcess&) = delete;
  HarborProcess& operator=(const HarborProcess&) = delete;

  uint16_t Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // Closing its input makes the server stop; then it is reaped.
  void Stop();

  pid_t pid_ = -1;
  int stdinWrite_ = -1;
  uint16_t port_ = 0;
};

}  // namespace harbor
