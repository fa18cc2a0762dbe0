#include "platform/engine/stack_trace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace keelson::engine {

namespace {

// Function names come from the symbol tables (libbacktrace reads them from the files), so functions
// with internal linkage are named too and nothing needs exporting.
backtrace_state* State() {
  static backtrace_state* state = backtrace_create_state(nullptr, /*threaded=*/1, nullptr, nullptr);
  return state;
}

std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::string SymbolAt(uintptr_t pc) {
  std::string name;
  backtrace_syminfo(
      State(), pc,
      [](void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
        if (symbol) *static_cast<std::string*>(data) = symbol;
      },
      [](void*, const char*, int) {}, &name);
  return name;
}

std::string ModuleAt(uintptr_t pc) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(pc), &info) || !info.dli_fname) return "";
  std::string_view module = info.dli_fname;
  return std::string(module.substr(module.rfind('/') + 1));
}

}  // namespace

std::string ShortFunctionName(std::string_view demangled) {
  // Keep what stands outside every bracket: template arguments become "<...>", a lambda "{lambda}",
  // the parameter list and whatever follows it (qualifiers, clones) go, and so does a return type.
  std::string out;
  size_t nameStart = 0;  // past the last blank outside brackets: what comes before is a return type
  int depth = 0;
  for (size_t i = 0; i < demangled.size(); ++i) {
    const char c = demangled[i];
    const std::string_view rest = demangled.substr(i);
    if (depth == 0 && rest.starts_with("(anonymous namespace)")) {
      out += "(anonymous namespace)";
      i += std::string_view("(anonymous namespace)").size() - 1;
    } else if (depth == 0 && rest.starts_with("operator")) {
      // The operator's own symbols ("operator()", "operator<") are part of the name.
      size_t end = i + 8;
      if (demangled.substr(end).starts_with("()")) end += 2;
      while (end < demangled.size() && std::string_view("<>=!+-*/%^&|~[]").find(demangled[end]) !=
                                           std::string_view::npos)
        ++end;
      out += demangled.substr(i, end - i);
      i = end - 1;
    } else if (c == '<' || c == '{') {
      if (depth++ == 0) out += c == '<' ? "<...>" : "{lambda}";
    } else if (c == '>' || c == '}') {
      if (depth > 0) --depth;
    } else if (c == '(' && depth == 0) {
      // A parameter list ends the name, unless a local entity's scope follows it ("f()::{lambda}").
      size_t close = i;
      for (int open = 0; close < demangled.size(); ++close) {
        if (demangled[close] == '(') ++open;
        if (demangled[close] == ')' && --open == 0) break;
      }
      if (!demangled.substr(close + 1).starts_with("::")) break;
      i = close;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      out += c;
      if (c == ' ') nameStart = out.size();
    }
  }
  return out.substr(nameStart);
}

std::string CaptureStackTrace(int skip) {
  std::vector<uintptr_t> pcs;
  backtrace_simple(
      State(), 0,
      [](void* data, uintptr_t pc) {
        auto* list = static_cast<std::vector<uintptr_t>*>(data);
        list->push_back(pc);
        return list->size() < 64 ? 0 : 1;
      },
      [](void*, const char*, int) {}, &pcs);
  std::string text;
  std::string lastUnnamed;
  for (size_t i = 1 + static_cast<size_t>(skip); i < pcs.size(); ++i) {  // frame 0 is this function
    const std::string symbol = SymbolAt(pcs[i]);
    if (symbol.empty()) {
      // Frames of a library without symbols say only where they are, once for a run of them.
      const std::string module = ModuleAt(pcs[i]);
      if (module.empty() || module == lastUnnamed) continue;  // nowhere known: nothing to tell
      lastUnnamed = module;
      text += "? (" + module + ")\n";
      continue;
    }
    lastUnnamed.clear();
    text += ShortFunctionName(Demangle(symbol.c_str())) + "\n";
  }
  return text;
}

}  // namespace keelson::engine
