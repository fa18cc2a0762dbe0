#pragma once
#include <string>
#include <string_view>

namespace keelson::engine {

// The calling thread's stack as text, one function name a line, innermost first, leaving out `skip`
// frames above the caller. Names are short (ShortFunctionName) and no line carries an address, so the
// text may leave the process; frames without a symbol name only their file.
std::string CaptureStackTrace(int skip = 0);

// A demangled name without return type, parameters or template arguments:
// "bool ns::Glue<&ns::F>(JSContext*, unsigned int)" is "ns::Glue<...>".
std::string ShortFunctionName(std::string_view demangled);

}  // namespace keelson::engine
