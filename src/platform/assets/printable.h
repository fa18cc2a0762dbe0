#pragma once
// Names that come from content (addresses, keys, ids, file names) as they appear in messages: control
// characters (a NUL would cut the log line short) escaped, and a name longer than `maxBytes` cut
// short with its full length given.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/message_name.h"

namespace keelson::assets {

inline constexpr size_t kMaxPrintedName = engine::kMessageNameBytes;

std::string Printable(std::string_view name, size_t maxBytes = kMaxPrintedName);

}  // namespace keelson::assets
