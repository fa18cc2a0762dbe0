#pragma once
// Where a text sits in its field's box.
#include <cstdint>

namespace keelson::ui {

enum class TextAlign : uint8_t { Left, Center, Right };
enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

}  // namespace keelson::ui
