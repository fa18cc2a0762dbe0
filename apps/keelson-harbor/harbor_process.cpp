/*
 * Starts a server process over two pipes and learns its port from the first line the child prints.
 * The constructor blocks until that line or the end of output arrives. The input pipe then stays
 * open for as long as the child should run, and Stop, which the destructor also calls, closes it
 * and waits for the exit.
 */
#include "harbor_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace harbor {

namespace {

void Check(int rc, const char* what) {
  if (rc != 0) throw std::system_error(rc, std::generic_category(), what);
}

}  // namespace

HarborProcess::HarborProcess(const std::string& program) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {program.c_str(), "--port", "0", "--until-stdin-closes", nullptr};
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copies of the child's ends, so that the read loop below meets end of file
  // if the child exits without printing a newline.
  close(in[0]);
  close(out[1]);
  stdinWrite_ = in[1];
  if (rc != 0) {
    close(out[0]);
    close(stdinWrite_);
    Check(rc, ("cannot start " + program).c_str());
  }
  // The first line: "keelson-harbor listening on 127.0.0.1:<port>".
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out[0]);
  size_t colon = line.rfind(':');
  if (colon == std::string::npos) {
    // A constructor that throws gets no destructor call, so the child is stopped and reaped here.
    Stop();
    throw std::runtime_error("keelson-harbor did not start: \"" + line + "\"");
  }
  port_ = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
}

HarborProcess::~HarborProcess() { Stop(); }

void HarborProcess::Stop() {
  // The input has to close before waitpid, which would otherwise wait for a child that is itself
  // waiting for its input to end.
  if (stdinWrite_ >= 0) close(stdinWrite_);
  stdinWrite_ = -1;
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

}  // namespace harbor
