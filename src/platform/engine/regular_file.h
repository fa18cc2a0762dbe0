#pragma once
// Opening a file to read only when it is a regular file: a FIFO or a device named in a file's place
// would block the open, or the reads, without end.
#include <filesystem>
#include <string>

namespace keelson::engine {

// The open descriptor (read-only, close-on-exec; the caller closes it), or -1 with `problem` saying why
// ("it is not a regular file", or the system's reason).
int OpenRegularFile(const std::filesystem::path& path, std::string& problem);

}  // namespace keelson::engine
