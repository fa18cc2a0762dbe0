#pragma once
#include <string_view>

namespace Keelson::detail {

// ASCII case folding: settings names and switches are ASCII.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace Keelson::detail
