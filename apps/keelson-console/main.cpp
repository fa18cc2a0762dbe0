// keelson-console: a terminal for a running host's remote console (keelson run --remote-console).
// Messages are printed as they come, in colour when the output is a terminal; typed lines are sent
// as commands, with line editing and history on a thread of their own when the input is a terminal.
// Ctrl-O (or the command "rlmore N") asks for older messages. When the host goes away the client
// waits and attaches again. With piped input it sends every line, waits until the host has
// answered, and exits.
#include <editline/readline.h>
#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "remote_connection.h"
#include "rich_text.h"

namespace {

using keelson::console::RemoteConnection;
using keelson::console::RichTextToTerminal;
using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: keelson-console [--host HOST] [--port PORT] [--no-color]\n"
    "  attaches to a host started with keelson run --remote-console (default 127.0.0.1:8888);\n"
    "  Ctrl-O or \"rlmore N\" fetches older messages, Ctrl-D ends\n";
constexpr const char* kMoreCommand = "rlmore 20";
// Passes the host sends after the last piped line before the client ends (a pass every 100 ms).
constexpr int kPassesAfterLastLine = 10;

struct Options {
  std::string host = "127.0.0.1";
  int port = 8888;
  bool color = true;
};

bool ParsePort(const char* text, int& port) {
  const char* end = text + std::strlen(text);
  const auto [at, ec] = std::from_chars(text, end, port);
  return ec == std::errc() && at == end && port > 0 && port <= 65535;
}

// Lines waiting for the host, from the editing thread or the piped input.
struct Typed {
  std::mutex lock;
  std::deque<std::string> lines;
  bool ended = false;  // Ctrl-D, or the end of piped input
};
Typed gTyped;
int gWake[2] = {-1, -1};  // the editing thread wakes the loop through this pipe
bool gInteractive = false;

void Wake() { [[maybe_unused]] const ssize_t n = write(gWake[1], "x", 1); }

void Type(std::string line) {
  {
    std::lock_guard lock(gTyped.lock);
    gTyped.lines.push_back(std::move(line));
  }
  Wake();
}

int RequestMore(int, int) {
  Type(kMoreCommand);
  return 0;
}

void EditLines() {
  rl_initialize();
  rl_add_defun("keelson-more", &RequestMore, 15);  // Ctrl-O (libedit's rl_bind_key binds only insertion)
  while (char* line = readline("> ")) {
    if (*line) {
      add_history(line);
      Type(line);
    }
    free(line);
  }
  {
    std::lock_guard lock(gTyped.lock);
    gTyped.ended = true;
  }
  Wake();
}

// Piped input: whole lines as they come; false at its end.
bool ReadPipedLines(std::string& partial) {
  char buffer[4096];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  std::lock_guard lock(gTyped.lock);
  if (n <= 0) {
    if (!partial.empty()) gTyped.lines.push_back(partial);
    partial.clear();
    return false;
  }
  partial.append(buffer, static_cast<size_t>(n));
  for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
    if (end > 0) gTyped.lines.push_back(partial.substr(0, end));
  return true;
}

void Print(const std::string& text, FILE* to = stdout) {
  if (gInteractive) std::fputs("\r\x1b[K", to);  // over the prompt; the next key redraws it
  std::fputs(text.c_str(), to);
  if (text.empty() || text.back() != '\n') std::fputc('\n', to);
  std::fflush(to);
}

void Show(const std::string& s, bool color) {
  if (s == "R") return Print("----");
  if (s[0] == 'E') return Print(RichTextToTerminal(std::string_view(s).substr(1), color));
  if (s[0] == 'S') return Print("(older) " + RichTextToTerminal(std::string_view(s).substr(1), color));
}

int Run(const Options& options) {
  gInteractive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  if (pipe(gWake) != 0) return 1;
  std::thread editing;
  if (gInteractive) editing = std::thread(&EditLines);
  const std::string where = options.host + ":" + std::to_string(options.port);
  RemoteConnection connection;
  bool pipedOpen = !gInteractive, waitingNoted = false, everConnected = false;
  std::string partial;
  // Piped input ends once the host has answered the last line: passes of the host's writer are
  // counted from its echo of that line (a slow host sends empty passes before it has read the line
  // at all), and a host that never echoes it is given up after 20 s.
  int passesSinceLastLine = 0;
  std::string lastLine;
  bool answeredSinceLastLine = true;  // nothing asked yet: the first messages are enough
  auto lastLineSent = Clock::now();
  auto nextAttempt = Clock::now();
  const auto giveUp = Clock::now() + std::chrono::seconds(20);
  int code = 0;
  for (;;) {
    if (!connection.IsOpen() && Clock::now() >= nextAttempt) {
      if (connection.Connect(options.host, options.port)) {
        Print("keelson-console: attached to " + where, stderr);
        waitingNoted = false;
        everConnected = true;
      } else {
        if (!waitingNoted) Print("keelson-console: waiting for " + where, stderr);
        waitingNoted = true;
        nextAttempt = Clock::now() + std::chrono::milliseconds(500);
        if (!gInteractive && !everConnected && Clock::now() > giveUp) {
          code = 1;
          break;
        }
      }
    }
    pollfd fds[2] = {{gInteractive ? gWake[0] : (pipedOpen ? STDIN_FILENO : -1), POLLIN, 0},
                     {connection.Fd(), POLLIN, 0}};
    poll(fds, connection.IsOpen() ? 2 : 1, 100);
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      if (gInteractive) {
        char drained[64];
        [[maybe_unused]] const ssize_t n = read(gWake[0], drained, sizeof drained);
      } else {
        pipedOpen = ReadPipedLines(partial);
      }
    }
    bool nothingWaiting;
    {
      std::lock_guard lock(gTyped.lock);
      if (gTyped.ended) break;
      while (connection.IsOpen() && !gTyped.lines.empty()) {
        if (!connection.Send(gTyped.lines.front())) break;
        lastLine = std::move(gTyped.lines.front());
        gTyped.lines.pop_front();
        passesSinceLastLine = 0;
        answeredSinceLastLine = false;
        lastLineSent = Clock::now();
      }
      nothingWaiting = gTyped.lines.empty();
    }
    if (connection.IsOpen() && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::vector<std::string> strings;
      const bool open = connection.Receive(strings);
      for (const auto& s : strings) {
        if (s.empty()) {
          if (answeredSinceLastLine) ++passesSinceLastLine;
        } else {
          if (!answeredSinceLastLine && s[0] == 'E' &&
              RichTextToTerminal(std::string_view(s).substr(1), false).find(">>> " + lastLine) != std::string::npos)
            answeredSinceLastLine = true;
          Show(s, options.color);
        }
      }
      if (!open) {
        connection.Close();
        Print("keelson-console: the host went away; waiting for it to come back", stderr);
        nextAttempt = Clock::now() + std::chrono::milliseconds(500);
      }
    }
    if (!gInteractive && !pipedOpen && nothingWaiting && connection.IsOpen() &&
        (passesSinceLastLine >= kPassesAfterLastLine ||
         Clock::now() - lastLineSent > std::chrono::seconds(20)))
      break;
  }
  if (editing.joinable()) {
    if (code != 0)
      editing.detach();  // still inside readline; the process ends anyway
    else
      editing.join();
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.color = isatty(STDOUT_FILENO);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--no-color") {
      options.color = false;
    } else if (word == "--host" && i + 1 < argc) {
      options.host = argv[++i];
    } else if (word == "--port" && i + 1 < argc) {
      if (!ParsePort(argv[++i], options.port)) {
        std::fprintf(stderr, "keelson-console: --port needs a port of 1 to 65535, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (word == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "keelson-console: unknown option '%s'\n%s", word.c_str(), kUsage);
      return 2;
    }
  }
  return Run(options);
}
