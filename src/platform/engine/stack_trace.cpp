/*
 * Turns the calling thread's stack into text: backtrace collects raw addresses, dladdr maps each
 * to a symbol and module, and the demangler makes C++ names readable. A frame without a symbol
 * still gets its line, with the address in place of the name.
 */
#include "platform/engine/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace keelson::engine {

namespace {

std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

std::string CaptureStackTrace(int skip) {
  constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  std::string text;
  for (int i = 1 + skip; i < count; ++i) {  // frame 0 is this function
    Dl_info info{};
    char line[64];
    if (dladdr(frames[i], &info) && info.dli_sname) {
      text += Demangle(info.dli_sname);
    } else {
      std::snprintf(line, sizeof line, "%p", frames[i]);
      text += line;
    }
    if (info.dli_fname) {
      const char* module = info.dli_fname;
      for (const char* p = module; *p; ++p)
        if (*p == '/') module = p + 1;
      // The offset counts from the module's load base, so it stays the same wherever the module is
      // loaded: base 0x1000 and frame 0x1234 give +0x234.
      std::snprintf(line, sizeof line, "+0x%zx",
                    static_cast<size_t>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_fbase)));
      text += std::string(" (") + module + line + ")";
    }
    text += '\n';
  }
  return text;
}

}  // namespace keelson::engine
