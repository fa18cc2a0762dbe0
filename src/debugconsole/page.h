#pragma once
// The page rule: a page holds messages until their rich-text forms add up to more than 9999
// characters (the message that passes the limit is on the page), so a view never renders the whole
// history. Lengths are those of the shown messages, oldest first.
#include <cstddef>
#include <span>

namespace Bramble::Debuger {

inline constexpr size_t kPageCharacters = 9999;

// The first index of the page that ends at `end`.
int PageBeginFromEnd(std::span<const size_t> lengths, int end);
// The last index of the page that begins at `begin`.
int PageEndFromBegin(std::span<const size_t> lengths, int begin);
// 0 with nothing shown, 100 at the last message, else 100 * end / (count - 1) truncated.
int PagePercentage(int count, int end);

}  // namespace Bramble::Debuger
