/*
 * Formats download progress and writes it to a stream each time it is told the state. Update
 * follows running_ to notice when a download starts and ends, and Show writes the current state in
 * between. Bytes and Line only build text and touch no state.
 */
#include "download_progress.h"

#include <algorithm>
#include <cmath>

namespace keelson::host {

std::string DownloadProgress::Bytes(double bytes) {
  char text[32];
  if (bytes >= 1024.0 * 1024.0)
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
  else if (bytes >= 1024.0)
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  return text;
}

std::string DownloadProgress::Line(int64_t totalBytes, float fraction, double bytesPerSecond) {
  constexpr int kWidth = 30;
  // The clamp keeps filled between 0 and 30, so the count of spaces cannot go negative. Both
  // conversions round down: 0.999 shows 29 marks and 99%.
  const double f = std::clamp(static_cast<double>(fraction), 0.0, 1.0);
  const int filled = static_cast<int>(f * kWidth);
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(f * 100));
  // Appended piece by piece: the literal-plus-string form trips GCC 12's false -Wrestrict.
  std::string line = "[";
  line.append(static_cast<size_t>(filled), '#').append(static_cast<size_t>(kWidth - filled), ' ');
  line.append("] ").append(percent).append("  ");
  line.append(Bytes(f * static_cast<double>(totalBytes)))
      .append(" / ")
      .append(Bytes(static_cast<double>(totalBytes)));
  line.append("  ").append(Bytes(bytesPerSecond)).append("/s");
  return line;
}

void DownloadProgress::Update(bool running, int64_t totalBytes, float fraction) {
  if (running) {
    if (!running_) {
      running_ = true;
      // Below the first step, so that a new download prints its 0% line.
      shownTenths_ = -1;
      started_ = std::chrono::steady_clock::now();
    }
    Show(totalBytes, fraction);
  } else if (running_) {
    running_ = false;
    // The redrawn line has no newline of its own; without this one, later output would continue on
    // it.
    if (terminal_) std::fputc('\n', out_);
    std::fflush(out_);
  }
}

void DownloadProgress::Show(int64_t totalBytes, float fraction) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // The average since the start, not the current speed; no rate is computed while no time has
  // passed.
  const double rate =
      seconds > 0 ? std::clamp(static_cast<double>(fraction), 0.0, 1.0) * totalBytes / seconds : 0;
  if (terminal_) {
    // Returns to the line's start and erases what a longer earlier text left to the right. The
    // flush is needed because no newline ends the text.
    std::fprintf(out_, "\r%s\x1b[K", Line(totalBytes, fraction, rate).c_str());
    std::fflush(out_);
    return;
  }
  const int tenths = static_cast<int>(std::floor(std::clamp(static_cast<double>(fraction), 0.0, 1.0) * 10));
  // Prints only when a higher tenth is reached: 0.37 gives 3 and prints 30%, and a jump from there
  // to 0.62 prints 60% without the steps between.
  if (tenths <= shownTenths_) return;
  shownTenths_ = tenths;
  std::fprintf(out_, "download %d%%: %s of %s, %s/s\n", tenths * 10,
               Bytes(fraction * static_cast<double>(totalBytes)).c_str(),
               Bytes(static_cast<double>(totalBytes)).c_str(), Bytes(rate).c_str());
  std::fflush(out_);
}

}  // namespace keelson::host
