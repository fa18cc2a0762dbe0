/*
 * Tests an image's size against the side limit and then against the shared byte budget, and throws
 * before anything is reserved. The Share that Reserve returns subtracts its bytes from the same
 * atomic counter when it is destroyed.
 */
#include "platform/assets/image_budget.h"

#include "platform/assets/content_error.h"
#include "platform/engine/ready_future.h"

namespace keelson::assets {
namespace {

// Rounds up, so a single byte prints as 1 MiB and 1048577 bytes as 2 MiB.
std::string Mebibytes(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

}  // namespace

ImageBudget::ImageBudget(int maxSide, uint64_t maxBytes)
    : ImageBudget(engine::ReadyFuture(maxSide), maxBytes) {}

ImageBudget::Share ImageBudget::Reserve(const std::string& origin, int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const int maxSide = MaxSide();
  if (width > maxSide || height > maxSide)
    throw ContentError(origin + " is " + size + " pixels, larger than the renderer draws (" +
                       std::to_string(maxSide) + " a side): it is not decoded");
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  uint64_t used = inUse_.load();
  do {
    // Testing bytes first keeps the subtraction from wrapping below zero. A failed exchange
    // reloads used, so both tests run again on the new total.
    if (bytes > maxBytes_ || used > maxBytes_ - bytes)
      throw ContentError(origin + " is " + size + " pixels (" + Mebibytes(bytes) +
                         " decoded), more than the " + Mebibytes(maxBytes_) +
                         " decoded-image budget has left (" + Mebibytes(used) +
                         " in use): it is not decoded");
  } while (!inUse_.compare_exchange_weak(used, used + bytes));
  return Share(shared_from_this(), bytes);
}

}  // namespace keelson::assets
