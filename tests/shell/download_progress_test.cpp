// The launch download as text: sizes, the terminal's bar, and the plain lines every 10 %.
#include "download_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace keelson::host {
namespace {

// Units step by 1024, with one decimal from KiB upwards: 319488 / 1024 = 312.0 KiB.
TEST(DownloadProgress, SizesAndTheBar) {
  const struct {
    double bytes;
    const char* text;
  } sizes[] = {{80, "80 B"}, {1024, "1.0 KiB"}, {319488, "312.0 KiB"}, {1572864, "1.5 MiB"}};
  for (const auto& s : sizes) EXPECT_EQ(DownloadProgress::Bytes(s.bytes), s.text) << s.bytes;
  // The bar has 30 cells, so 0.5 fills 15. The fraction 1.5 below is held at 100 % and 100 bytes,
  // which keeps the bar from overrunning.
  EXPECT_EQ(DownloadProgress::Line(2097152, 0.5f, 1024),
            "[###############               ]  50%  1.0 MiB / 2.0 MiB  1.0 KiB/s");
  EXPECT_EQ(DownloadProgress::Line(100, 1.5f, 0),
            "[##############################] 100%  100 B / 100 B  0 B/s");
}

TEST(DownloadProgress, OffATerminalALineForEveryTenPercentReached) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = ::open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  DownloadProgress progress(out, false);
  // 0.05 and 0.12 reach no new ten, 0.35 prints 30 once, and the jump to 1.0 prints 100 without
  // the tens between.
  for (float f : {0.0f, 0.05f, 0.1f, 0.12f, 0.35f, 0.35f, 1.0f}) progress.Update(true, 1000, f);
  progress.Update(false, 0, 0);
  // The memory stream sets text and size for certain only on a flush or close, so it is closed
  // before they are read; the buffer is then ours to free.
  std::fclose(out);
  std::string lines(text, size);
  std::free(text);
  std::string percents;
  for (size_t at = 0; (at = lines.find("download ", at)) != std::string::npos; at += 9)
    percents += lines.substr(at + 9, lines.find('%', at) - at - 9) + " ";
  EXPECT_EQ(percents, "0 10 30 100 ") << lines;
  EXPECT_EQ(lines.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace keelson::host
