#pragma once
// Wall-clock time since the Unix epoch, truncated to whole milliseconds or seconds.
#include <cstdint>

namespace Keelson {

struct TimeHelper {
  static int64_t ClientNow();
  static int64_t ClientNowSeconds();
  static int64_t Now() { return ClientNow(); }
};

}  // namespace Keelson
