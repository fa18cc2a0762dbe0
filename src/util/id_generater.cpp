#include "util/id_generater.h"

#include <chrono>

#include "util/id_struct.h"

namespace Keelson {

namespace {
// Whole seconds since 1970-01-01 UTC, truncated: the clock of the network layer's time helper, which
// sits above this layer.
int64_t ClientNowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

int64_t IdGenerater::GenerateId() {
  const int64_t now = ClientNowSeconds();
  if (now != lastTime) {
    value = 0;
    lastTime = now;
  }
  ++value;
  return IdStruct(static_cast<uint32_t>(now), static_cast<uint16_t>(value)).ToLong();
}

}  // namespace Keelson
