// keelson-content serve: built content over plain HTTP on loopback, for development and the demo
// (`make run`). GET and HEAD of files under the folder, with "Range: bytes=N-" answered by the rest
// of the file, so an interrupted download resumes; one connection at a time, each closed after its
// answer. Anything outside the folder, or not a plain file, is 404.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

namespace keelson::content_tool {
namespace {

namespace fs = std::filesystem;

// A short send continues at the first unsent byte. MSG_NOSIGNAL keeps a client that hangs up early
// from ending the server through SIGPIPE; the remaining bytes of that call are then dropped.
void SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The file a request path names, or empty when it names none inside the root.
fs::path Resolve(const fs::path& root, std::string path) {
  // "/a.json?v=2" names the file a.json.
  if (const size_t query = path.find('?'); query != std::string::npos) path.resize(query);
  if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return {};
  std::error_code ec;
  const fs::path file = root / path.substr(1);
  // With the error code, a path that cannot be looked up counts as no file instead of throwing. A
  // folder gives the empty path too, so there are no listings.
  return fs::is_regular_file(file, ec) ? file : fs::path();
}

void Answer(int fd, const fs::path& root) {
  std::string request;
  char buffer[4096];
  // Reads up to the blank line that ends the headers. The size limit stops a client that never
  // sends one from filling memory.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  // "GET /a.bin HTTP/1.1" splits into GET and /a.bin. Without any space, space + 1 wraps to 0 and
  // the second search fails as well, so testing both afterwards is enough.
  const size_t space = request.find(' '), second = request.find(' ', space + 1);
  if (space == std::string::npos || second == std::string::npos) return;
  const std::string method = request.substr(0, space);
  const fs::path file = Resolve(root, request.substr(space + 1, second - space - 1));
  if ((method != "GET" && method != "HEAD") || file.empty()) {
    const std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return SendAll(fd, reply.data(), reply.size());
  }
  const uint64_t size = fs::file_size(file);
  uint64_t from = 0;
  // The leading line break ties the match to the start of a header line. The whole pattern is 15
  // characters long, which is the offset used below to reach the number.
  const size_t range = request.find("\r\nRange: bytes=");
  if (range != std::string::npos) {
    const char* start = request.data() + range + 15;
    // Parsing stops at the dash, so "400-" gives 400. Text that is no number leaves from at 0.
    std::from_chars(start, request.data() + request.size(), from);
    // Keeps size - from below from wrapping round to a huge length.
    if (from > size) from = size;
  }
  std::string head = range != std::string::npos ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  // For a file of 1000 bytes resumed at 400 the length is 600 and the range line reads "bytes
  // 400-999/1000".
  head += "Content-Length: " + std::to_string(size - from) + "\r\n";
  if (range != std::string::npos)
    head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size == 0 ? 0 : size - 1) +
            "/" + std::to_string(size) + "\r\n";
  head += "Connection: close\r\n\r\n";
  SendAll(fd, head.data(), head.size());
  // HEAD gets the same headers as GET, including the length of the body it does not receive.
  if (method == "HEAD") return;
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read comes up short and ends the loop, but its bytes still count in gcount and are
    // sent.
    SendAll(fd, chunk.data(), static_cast<size_t>(in.gcount()));
  }
}

}  // namespace

int Serve(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "keelson-content serve: give the folder to serve\n";
    return 2;
  }
  const fs::path root = args[0];
  int port = 0;
  bool untilStdinCloses = false;
  // The first argument is taken as the folder, so options start at the second.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--port" && i + 1 < args.size()) {
      const std::string& text = args[++i];
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
      // The number must fill the whole word, so "80x" is refused. Port 0, also the default, lets
      // the system choose a free port.
      if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        std::cerr << "keelson-content serve: --port needs a port number, not '" << text << "'\n";
        return 2;
      }
    } else if (args[i] == "--until-stdin-closes") {
      untilStdinCloses = true;
    } else {
      std::cerr << "keelson-content serve: unknown option '" << args[i] << "'\n";
      return 2;
    }
  }
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    std::cerr << "keelson-content serve: '" << root.string() << "' is not a folder\n";
    return 1;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // Set before bind, so a restart on the same port is not refused while old connections linger in
  // TIME_WAIT.
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  // getsockname overwrites address with what was really bound, which is how the message below can
  // show the port chosen for 0.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("keelson-content serve: cannot listen on loopback");
    return 1;
  }
  // std::endl flushes, so a program reading this through a pipe learns the address at once.
  std::cout << "keelson-content serving " << root.string()
            << " on http://127.0.0.1:" << ntohs(address.sin_port) << "/" << std::endl;
  for (;;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // The count of 1 leaves standard input unwatched unless the option asks for it. An interrupted
    // wait simply starts again.
    if (::poll(fds, untilStdinCloses ? 2 : 1, -1) < 0) continue;
    if (untilStdinCloses && fds[1].revents != 0) {
      char discard[256];
      // Input that arrives is thrown away; only its end or a read error stops the server.
      if (::read(STDIN_FILENO, discard, sizeof discard) <= 0) break;
    }
    if (fds[0].revents & POLLIN) {
      const int client = ::accept(listener, nullptr, nullptr);
      if (client < 0) continue;
      Answer(client, root);
      ::close(client);
    }
  }
  ::close(listener);
  return 0;
}

}  // namespace keelson::content_tool
