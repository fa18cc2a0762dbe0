#pragma once
// The running order of one phase's systems from their places (system.h).
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/engine/system.h"

namespace keelson::engine {

// `places` in the order added; returns their indices in running order. Throws std::logic_error
// naming the phase and the systems when a place names a system the phase does not hold, or when
// places order systems in a cycle.
std::vector<size_t> SystemRunOrder(const std::vector<const SystemPlace*>& places, std::string_view phase);

}  // namespace keelson::engine
