/*
 * Registers the game's script types in a fresh registry and writes the declarations generated from
 * it, without starting an engine or a script environment.
 */
#include "typings_command.h"

#include <cstdio>
#include <fstream>

#include "platform/jsrt/type_registry.h"
#include "platform/jsrt/typings.h"
#include "script/auto_static_code_register.h"

namespace keelson::host {

int WriteTypings(const CommandLine& line) {
  js::TypeRegistry registry;
  Keelson::AutoStaticCodeRegister::Register(registry);
  const std::string typings = js::GenerateTypings(registry);
  if (line.typingsOut.empty()) {
    std::fwrite(typings.data(), 1, typings.size(), stdout);
    return 0;
  }
  std::ofstream out(line.typingsOut, std::ios::binary | std::ios::trunc);
  out << typings;
  // Closing flushes the buffer, so a late write error, such as a full disk, shows in the check
  // below.
  out.close();
  if (!out) {
    std::fprintf(stderr, "keelson: cannot write the typings to '%s'\n", line.typingsOut.c_str());
    return 1;
  }
  return 0;
}

}  // namespace keelson::host
