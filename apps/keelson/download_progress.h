#pragma once
// The launch page's download as text: on a terminal one line redrawn in place, a bar with the bytes
// and the rate; otherwise a plain line each time another 10 % is done. Fed once a frame.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace keelson::host {

class DownloadProgress {
 public:
  DownloadProgress(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  // The download's state this frame: whether one runs, its total bytes and the fraction done.
  void Update(bool running, int64_t totalBytes, float fraction);

  // "1.5 MiB", "312.0 KiB", "80 B".
  static std::string Bytes(double bytes);
  // The terminal line: bar, percentage, bytes done of total, rate.
  static std::string Line(int64_t totalBytes, float fraction, double bytesPerSecond);

 private:
  void Show(int64_t totalBytes, float fraction);

  std::FILE* out_;
  bool terminal_;
  bool running_ = false;
  int shownTenths_ = -1;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace keelson::host
