#pragma once
// Standard Base64 ("=" padding, no line breaks) written over the bytes it encodes, so that a cipher
// can put its output straight into the string that ends up holding the text.
#include <cstddef>

namespace Keelson {

constexpr size_t Base64Length(size_t bytes) { return (bytes + 2) / 3 * 4; }

// Replaces the `size` bytes at `data` with their Base64Length(size) characters; `data` must have room
// for them. Inputs that are later joined must come in multiples of 3 bytes, except the last.
void ExpandToBase64InPlace(char* data, size_t size);

}  // namespace Keelson
