// Writes lines to a log file whose writer would wait an hour before writing them, then ends the
// process as asked, so that only the end-of-process flush can have put the lines in the file:
//   log_crash_probe FILE segv|bus|fpe|ill|abort|exit|return
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "logging/log_provider_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: log_crash_probe FILE segv|bus|fpe|ill|abort|exit|return\n");
    return 2;
  }
  const std::string how = argv[2];
  // Never closed, as Log never closes the provider it holds.
  auto* provider = new Keelson::LogProviderFile(argv[1], std::chrono::hours(1));
  provider->Debug("[0] first line");
  provider->Warning("[0] last line before the " + how);

  if (how == "segv") std::raise(SIGSEGV);
  if (how == "bus") std::raise(SIGBUS);
  if (how == "fpe") std::raise(SIGFPE);
  if (how == "ill") std::raise(SIGILL);
  if (how == "abort") std::abort();
  if (how == "exit") std::exit(3);
  if (how == "return") return 0;
  std::fprintf(stderr, "log_crash_probe: unknown ending \"%s\"\n", how.c_str());
  return 2;
}
