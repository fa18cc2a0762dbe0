#pragma once
// Text conversions shared by the utilities: strings are UTF-8 everywhere on the native side, while
// lengths that scripts see are counted in UTF-16 units (as JavaScript's String.length counts them).
#include <cstddef>
#include <string>
#include <string_view>

namespace Keelson::Text {

// Number of UTF-16 units of a UTF-8 text; a malformed byte counts as one unit (its replacement).
size_t Utf16Length(std::string_view utf8);

// The leading part of a UTF-8 text that holds `units` UTF-16 units. A character of two units that
// straddles the limit is kept whole.
std::string_view Utf16Prefix(std::string_view utf8, size_t units);

bool IsValidUtf8(std::string_view bytes);

// Valid UTF-8: every malformed sequence replaced by U+FFFD (one per maximal ill-formed subpart).
std::string ToValidUtf8(std::string_view bytes);

// File contents to UTF-8: a byte-order mark selects UTF-8, UTF-16 or UTF-32 (little or big endian) and
// is dropped; without one the bytes are read as UTF-8. Malformed input becomes U+FFFD.
std::string DecodeText(std::string_view bytes);

}  // namespace Keelson::Text
