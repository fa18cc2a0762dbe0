#pragma once
// The content server's reading of a request: the request line and headers of HTTP/1.0 and 1.1, taken
// strictly (CR LF line ends, no folded lines, exactly one Host), the path of its target percent-decoded
// once, and whether its Host names the server itself. Nothing here touches a socket or a file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keelson::content_tool {

// The request line and the headers together are at most this long, and at most kMaxHeaders lines.
inline constexpr size_t kMaxRequestHead = 16 * 1024;
inline constexpr size_t kMaxHeaders = 64;

struct HttpRequest {
  std::string method;
  std::string target;                                        // as sent
  std::string version;                                       // "HTTP/1.0" or "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, values trimmed

  // The value of the header `name` (lower case), or null when there is none.
  const std::string* Header(std::string_view name) const;
};

// A request head read whole, or why it is refused: the status to answer (400, or 431 for a head too
// long) and a reason naming what was wrong.
struct HeadResult {
  std::optional<HttpRequest> request;
  int status = 0;
  std::string error;
};

// `head`: the bytes up to and including the blank line that ends the headers.
HeadResult ParseRequestHead(std::string_view head);

// Gathers a request head from bytes as they arrive, in pieces of any size; what follows the head (a
// body) is left unread.
class HttpRequestReader {
 public:
  enum class State { kReading, kDone, kBad };
  State Feed(std::string_view bytes);
  State GetState() const { return state_; }
  // Once kDone or kBad.
  const HeadResult& Result() const { return result_; }

 private:
  void Refuse(int status, std::string error);

  std::string head_;
  State state_ = State::kReading;
  HeadResult result_;
};

// The path a request target names, percent-decoded once and without its leading '/' and query; null
// for a target that is not a path ("*", "http://..."), a bad escape or an escaped NUL. The result is
// not checked further: the caller keeps it inside its folder.
std::optional<std::string> DecodeRequestPath(std::string_view target);

// Whether a Host header names this server, listening on loopback at `port`: 127.0.0.1 or localhost
// (in any case), with the port as a client writes it (no leading zeros), which may be left out only
// when it is 80. Anything else is a page elsewhere reaching us under another name (DNS rebinding), or
// a request meant for another server.
bool NamesLoopbackServer(std::string_view host, uint16_t port);

}  // namespace keelson::content_tool
