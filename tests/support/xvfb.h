#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace keelson::testing {

// An X server of its own for one test. Xvfb picks a free display itself and writes its number to a
// pipe (-displayfd): probing the sockets first races with other suites starting servers. Display() is
// empty when Xvfb cannot start here.
class Xvfb {
 public:
  Xvfb() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeFds[0]);
      execlp("Xvfb", "Xvfb", "-displayfd", std::to_string(pipeFds[1]).c_str(), "-screen", "0", "800x1000x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    // Xvfb writes the number once it accepts connections; end of file means it gave up.
    while (pid > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    if (pid <= 0) return;
    if (number.empty()) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return;
    }
    pid_ = pid;
    display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace keelson::testing
