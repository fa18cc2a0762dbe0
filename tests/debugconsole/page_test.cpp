#include "debugconsole/page.h"

#include <gtest/gtest.h>

#include <vector>

namespace Bramble::Debuger {
namespace {

struct PageCase {
  std::vector<size_t> lengths;
  int from;
  int expected;
};

TEST(DebugConsolePage, BeginFromEndStopsAtTheMessageThatPassesTheLimit) {
  const PageCase cases[] = {
      {{9999}, 0, 0},              // exactly the limit: never exceeded
      {{10000}, 0, 0},             // one message over the limit is a page of its own
      {{1, 5000, 5000}, 2, 1},     // 10000 at index 1
      {{7, 1, 4999, 5000}, 3, 1},  // 9999 at index 2 is not over; 10000 at index 1 is
      {{7, 1, 4998, 5000}, 3, 0},  // 9999 at index 1, over at index 0
      {{1, 10000, 1}, 2, 1},
      {{5000, 5000, 5000, 5000}, 1, 0},  // a page that ends early
      {{}, -1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PageBeginFromEnd(c.lengths, c.from), c.expected) << c.from;
}

TEST(DebugConsolePage, EndFromBeginStopsAtTheMessageThatPassesTheLimit) {
  const PageCase cases[] = {
      {{5000, 4999, 1, 1}, 0, 2},  // 9999 after index 1, over at index 2
      {{5000, 4999}, 0, 1},        // never over: the last index
      {{1, 5000, 5000, 1}, 1, 2},
      {{1, 2, 3}, 2, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(PageEndFromBegin(c.lengths, c.from), c.expected) << c.from;
}

TEST(DebugConsolePage, Percentage) {
  const struct {
    int count, end, expected;
  } cases[] = {{0, -1, 0}, {-1, 0, 0}, {1, 0, 100}, {5, 4, 100}, {5, 2, 50}, {4, 1, 33}, {3, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(PagePercentage(c.count, c.end), c.expected) << c.count << " " << c.end;
}

}  // namespace
}  // namespace Bramble::Debuger
