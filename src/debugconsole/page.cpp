/*
 * Finds page bounds by adding up message lengths from one end until the limit is passed.
 */
#include "debugconsole/page.h"

namespace Bramble::Debuger {

int PageBeginFromEnd(std::span<const size_t> lengths, int end) {
  size_t sum = 0;
  for (int i = end; i >= 0; --i) {
    // An end beyond the last message is walked down to it.
    if (i >= static_cast<int>(lengths.size())) continue;
    sum += lengths[i];
    if (sum > kPageCharacters) return i;
  }
  return 0;
}

int PageEndFromBegin(std::span<const size_t> lengths, int begin) {
  const int last = static_cast<int>(lengths.size()) - 1;
  size_t sum = 0;
  for (int i = begin < 0 ? 0 : begin; i <= last; ++i) {
    sum += lengths[i];
    if (sum > kPageCharacters) return i;
  }
  return last;
}

int PagePercentage(int count, int end) {
  if (count <= 0) return 0;
  if (end >= count - 1) return 100;
  if (end <= 0) return 0;
  // With 201 messages and end 50 this is 5000 / 200 = 25; the long long product cannot overflow.
  return static_cast<int>(100LL * end / (count - 1));
}

}  // namespace Bramble::Debuger
