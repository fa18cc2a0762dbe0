#pragma once
#include <filesystem>
#include <string_view>

namespace keelson::engine {

// Writes the whole file or nothing: a temporary beside it, flushed to disk, then renamed over it.
// Throws std::filesystem::filesystem_error naming the path on failure.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace keelson::engine
