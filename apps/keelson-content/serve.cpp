// keelson-content serve: built content over plain HTTP on loopback, for development and the demo
// (`make run`). GET and HEAD of files under the folder, with "Range: bytes=N-" answered by the rest
// of the file, so an interrupted download resumes. Each connection is served on a thread of its own
// (serve_connection.h), at most kMaxConnections at once, and closed after its answer. The main thread
// accepts, and reaps the threads that are done.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <list>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "commands.h"
#include "serve_connection.h"

namespace keelson::content_tool {
namespace {

namespace fs = std::filesystem;

// Enough for the host's parallel downloads and a browser or two; past it a connection is refused.
constexpr size_t kMaxConnections = 32;
constexpr int kDefaultReadDeadlineSeconds = 10;

struct Connection {
  explicit Connection(int socket) : fd(socket) {}
  int fd;
  std::atomic<bool> finished{false};
  std::thread thread;
};

// The connections whose threads are done are joined and closed; with `all`, the others are cut first.
void Reap(std::list<Connection>& connections, bool all) {
  for (auto it = connections.begin(); it != connections.end();) {
    if (all && !it->finished) ::shutdown(it->fd, SHUT_RDWR);
    if (!all && !it->finished) {
      ++it;
      continue;
    }
    it->thread.join();
    ::close(it->fd);
    it = connections.erase(it);
  }
}

// A whole-number option value in [low, high], or nullopt after saying what is wrong.
std::optional<int> NumberOption(const std::string& option, const std::string& text, int low, int high) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    std::cerr << "keelson-content serve: " << option << " needs a number from " << low << " to " << high
              << ", not '" << text << "'\n";
    return std::nullopt;
  }
  return value;
}

}  // namespace

int Serve(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "keelson-content serve: give the folder to serve\n";
    return 2;
  }
  ServedFolder folder{args[0], 0, std::chrono::seconds(kDefaultReadDeadlineSeconds)};
  int port = 0;
  bool untilStdinCloses = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--port" && i + 1 < args.size()) {
      const auto value = NumberOption(args[i], args[i + 1], 0, 65535);
      if (!value) return 2;
      port = *value;
      ++i;
    } else if (args[i] == "--read-deadline" && i + 1 < args.size()) {
      const auto value = NumberOption(args[i], args[i + 1], 1, 3600);
      if (!value) return 2;
      folder.readDeadline = std::chrono::seconds(*value);
      ++i;
    } else if (args[i] == "--until-stdin-closes") {
      untilStdinCloses = true;
    } else {
      std::cerr << "keelson-content serve: unknown option '" << args[i] << "'\n";
      return 2;
    }
  }
  std::error_code ec;
  if (!fs::is_directory(folder.root, ec)) {
    std::cerr << "keelson-content serve: '" << folder.root.string() << "' is not a folder\n";
    return 1;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("keelson-content serve: cannot listen on loopback");
    return 1;
  }
  folder.port = ntohs(address.sin_port);
  std::cout << "keelson-content serving " << folder.root.string() << " on http://127.0.0.1:" << folder.port
            << "/" << std::endl;
  std::list<Connection> connections;
  for (;;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // While connections are open, wake now and then to close the finished ones.
    const int polled = ::poll(fds, untilStdinCloses ? 2 : 1, connections.empty() ? -1 : 200);
    Reap(connections, false);
    if (polled <= 0) continue;
    if (untilStdinCloses && fds[1].revents != 0) {
      char discard[256];
      if (::read(STDIN_FILENO, discard, sizeof discard) <= 0) break;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (connections.size() >= kMaxConnections) {
      RefuseBusy(client);
      ::close(client);
      continue;
    }
    Connection& connection = connections.emplace_back(client);
    try {
      connection.thread = std::thread([&connection, &folder] {
        ServeConnection(connection.fd, folder);
        ::shutdown(connection.fd, SHUT_WR);  // the answer is whole: the peer reads to its end at once
        connection.finished = true;
      });
    } catch (const std::system_error& e) {
      std::cerr << "keelson-content serve: cannot start a connection's thread: " << e.what() << "\n";
      ::close(client);
      connections.pop_back();
    }
  }
  Reap(connections, true);
  ::close(listener);
  return 0;
}

}  // namespace keelson::content_tool
