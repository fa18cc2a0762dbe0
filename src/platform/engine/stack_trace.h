#pragma once
#include <string>

namespace keelson::engine {

// The calling thread's stack as text, one frame a line ("function (module+offset)"), innermost first,
// leaving out `skip` frames above the caller.
std::string CaptureStackTrace(int skip = 0);

}  // namespace keelson::engine
