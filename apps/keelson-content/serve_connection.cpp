#include "serve_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "http_request.h"
#include "platform/assets/content_error.h"
#include "platform/assets/content_path.h"
#include "platform/engine/regular_file.h"

namespace keelson::content_tool {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A peer that takes no bytes for this long is dropped, so that it cannot hold its thread.
constexpr int kSendStallSeconds = 30;

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

std::string StatusLine(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
}

// The refusal's line on stderr names the request and the reason; the peer gets the status alone.
void Refuse(int fd, int status, const std::string& request, const std::string& reason) {
  constexpr size_t kShown = 200;
  std::string line = "keelson-content serve: " + std::to_string(status) + " for " +
                     (request.size() > kShown ? request.substr(0, kShown) + "..." : request) + ": " + reason +
                     "\n";
  std::cerr << line << std::flush;
  std::string reply = StatusLine(status);
  if (status == 405) reply += "Allow: GET, HEAD\r\n";
  reply += "Content-Length: 0\r\nConnection: close\r\n\r\n";
  SendAll(fd, reply.data(), reply.size());
}

// The request head, read before `deadline`; a refusal, a timeout or a closed connection is answered
// (or not) here, and leaves nothing to serve.
std::optional<HttpRequest> ReadRequest(int fd, Clock::time_point deadline, const ServedFolder& folder) {
  HttpRequestReader reader;
  char buffer[4096];
  while (reader.GetState() == HttpRequestReader::State::kReading) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{fd, POLLIN, 0};
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      Refuse(fd, 408, "a connection",
             "its request did not arrive whole within " + std::to_string(folder.readDeadline.count()) + " s");
      return std::nullopt;
    }
    const ssize_t n = polled > 0 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
    if (n <= 0) return std::nullopt;  // gone before its request was whole
    reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  const HeadResult& result = reader.Result();
  if (!result.request) {
    Refuse(fd, result.status, "a request", result.error);
    return std::nullopt;
  }
  return *result.request;
}

// The first byte of "Range: bytes=N-", or 0 with no such header; any other form of range is not
// answered as one.
std::optional<uint64_t> RangeStart(const HttpRequest& request) {
  const std::string* range = request.Header("range");
  if (!range || !range->starts_with("bytes=") || !range->ends_with("-")) return std::nullopt;
  const char *begin = range->data() + 6, *end = range->data() + range->size() - 1;
  uint64_t from = 0;
  const auto [stop, error] = std::from_chars(begin, end, from);
  if (begin == end || error != std::errc() || stop != end) return std::nullopt;
  return from;
}

void SendFile(int fd, int file, const HttpRequest& request) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return;
  const auto size = static_cast<uint64_t>(status.st_size);
  const std::optional<uint64_t> range = RangeStart(request);
  const uint64_t from = range ? std::min(*range, size) : 0;
  std::string head = StatusLine(range ? 206 : 200);
  head += "Content-Length: " + std::to_string(size - from) + "\r\n";
  if (range)
    head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size == 0 ? 0 : size - 1) +
            "/" + std::to_string(size) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!SendAll(fd, head.data(), head.size()) || request.method == "HEAD") return;
  std::vector<char> chunk(1 << 16);
  auto at = static_cast<off_t>(from);
  for (;;) {
    const ssize_t n = ::pread(file, chunk.data(), chunk.size(), at);
    if (n <= 0 || !SendAll(fd, chunk.data(), static_cast<size_t>(n))) return;
    at += n;
  }
}

}  // namespace

void ServeConnection(int fd, const ServedFolder& folder) {
  const timeval stall{kSendStallSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
  const std::optional<HttpRequest> request = ReadRequest(fd, Clock::now() + folder.readDeadline, folder);
  if (!request) return;
  const std::string named = request->method + " " + request->target;
  const std::string* host = request->Header("host");
  if (!NamesLoopbackServer(*host, folder.port))
    return Refuse(
        fd, 421, named,
        "its Host '" + *host + "' is not this server (127.0.0.1:" + std::to_string(folder.port) + ")");
  if (request->method != "GET" && request->method != "HEAD")
    return Refuse(fd, 405, named, "only GET and HEAD are served");
  const std::optional<std::string> path = DecodeRequestPath(request->target);
  if (!path) return Refuse(fd, 400, named, "its target is not a path, or holds a bad escape");
  fs::path file;
  try {
    file = assets::ResolveInside(folder.root, *path, "the path");
  } catch (const assets::ContentError& e) {
    return Refuse(fd, 404, named, e.what());
  }
  // Between the check above and the open below, only a writer of the served folder could swap in a
  // link leading out; such a writer decides what is served anyway.
  std::string problem;
  const int opened = engine::OpenRegularFile(file, problem);
  if (opened < 0) return Refuse(fd, 404, named, "cannot open '" + *path + "': " + problem);
  SendFile(fd, opened, *request);
  ::close(opened);
}

void RefuseBusy(int fd) { Refuse(fd, 503, "a connection", "the most connections at once are open already"); }

}  // namespace keelson::content_tool
