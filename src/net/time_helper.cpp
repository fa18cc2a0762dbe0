/*
 * Derives both results from one system-clock tick count, so they can step backwards when the clock
 * is adjusted.
 */
#include "net/time_helper.h"

#include <chrono>

namespace Keelson {

namespace {

// 100-nanosecond ticks since 1970-01-01 00:00:00 UTC.
int64_t TicksSinceEpoch() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// 19,999 ticks give 1 ms.
int64_t TimeHelper::ClientNow() { return TicksSinceEpoch() / 10000; }

int64_t TimeHelper::ClientNowSeconds() { return TicksSinceEpoch() / 10000000; }

}  // namespace Keelson
