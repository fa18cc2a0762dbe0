/*
 * Turns raw bytes into a parsed request head, or into a refusal with its status and reason. Feed
 * gathers pieces until the blank line shows up, then hands exactly the head to ParseRequestHead,
 * which checks the line ends first so that the splitting after it can rely on CR LF. A refusal
 * leaves the request empty, which tells it from a success. DecodeRequestPath and
 * NamesLoopbackServer work on the target and the Host value of a parsed request and share no state
 * with the reader.
 */
#include "http_request.h"

#include <algorithm>

namespace keelson::content_tool {
namespace {

constexpr std::string_view kEndOfHead = "\r\n\r\n";

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// A tab, a visible character, a space or a byte past ASCII.
bool IsValueChar(char c) {
  // Where char is signed, a byte such as 0xC3 would be negative without the cast and fail the test
  // against 0x20.
  const auto byte = static_cast<unsigned char>(c);
  return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Where a line feed without a carriage return before it lies in text[from, to), or npos.
size_t BareLineFeed(std::string_view text, size_t from, size_t to) {
  // The byte at i - 1 may lie before `from`, so a carriage return that ended the previous piece
  // still counts for a line feed that opens this one.
  for (size_t i = from; i < to; ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return i;
  return std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

HeadResult Refused(int status, std::string error) { return {std::nullopt, status, std::move(error)}; }

}  // namespace

// Names are compared byte for byte with the lower-cased keys, so "Host" finds nothing. Of a
// repeated header the first is returned, and the pointer lasts only as long as the entry in
// headers.
const std::string* HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

HeadResult ParseRequestHead(std::string_view head) {
  if (head.size() > kMaxRequestHead)
    return Refused(431, "the request head is longer than " + std::to_string(kMaxRequestHead) + " bytes");
  // The first blank line must also be the last four bytes; the header loop below therefore never
  // meets an empty field, and its front() is defined.
  if (!head.ends_with(kEndOfHead) || head.find(kEndOfHead) != head.size() - kEndOfHead.size())
    return Refused(400, "the request head does not end with one blank line");
  for (size_t i = 0; i < head.size(); ++i) {
    const bool lineEnd = head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n';
    if ((head[i] == '\r' && !lineEnd) || (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')))
      return Refused(400, "a line of the request head does not end with CR LF");
  }

  HttpRequest request;
  head.remove_suffix(kEndOfHead.size() - 2);  // every line now ends with CR LF
  const size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  // With no space in the line, space + 1 wraps to 0 and the second search fails as well, so the
  // test below needs no separate case.
  const size_t space = line.find(' '), second = line.find(' ', space + 1);
  if (space == std::string_view::npos || second == std::string_view::npos ||
      line.find(' ', second + 1) != std::string_view::npos)
    return Refused(400, "the request line is not 'METHOD TARGET HTTP/1.x'");
  const std::string_view method = line.substr(0, space), target = line.substr(space + 1, second - space - 1),
                         version = line.substr(second + 1);
  if (!IsToken(method)) return Refused(400, "the request method is not a token");
  const bool visible = std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  if (target.empty() || !visible) return Refused(400, "the request target holds a character it may not hold");
  if (version != "HTTP/1.0" && version != "HTTP/1.1")
    return Refused(400, "the request's version is not HTTP/1.0 or HTTP/1.1");
  request.method = method;
  request.target = target;
  request.version = version;

  size_t hosts = 0;
  for (size_t at = lineEnd + 2; at < head.size();) {
    const size_t end = head.find("\r\n", at);
    const std::string_view field = head.substr(at, end - at);
    at = end + 2;
    if (field.front() == ' ' || field.front() == '\t')
      return Refused(400, "a header line is folded onto the one before");
    const size_t colon = field.find(':');
    // A space is no token character, so "Host : x" is refused here, as is a line with nothing
    // before its colon.
    if (colon == std::string_view::npos || !IsToken(field.substr(0, colon)))
      return Refused(400, "a header line is not 'Name: value'");
    const std::string_view value = Trimmed(field.substr(colon + 1));
    if (!std::all_of(value.begin(), value.end(), IsValueChar))
      return Refused(400, "the header " + std::string(field.substr(0, colon)) + " holds a control character");
    // Tested before the insertion: the 64th header is kept, the 65th refused.
    if (request.headers.size() == kMaxHeaders)
      return Refused(431, "the request has more than " + std::to_string(kMaxHeaders) + " headers");
    request.headers.emplace_back(Lower(field.substr(0, colon)), value);
    if (request.headers.back().first == "host") ++hosts;
  }
  if (hosts == 0) return Refused(400, "the request has no Host header");
  if (hosts > 1) return Refused(400, "the request has more than one Host header");
  return {std::move(request), 0, {}};
}

HttpRequestReader::State HttpRequestReader::Feed(std::string_view bytes) {
  if (state_ != State::kReading) return state_;
  const size_t before = head_.size();
  // Stores at most one byte past the limit, enough to show that the head is too long while
  // bounding memory: with 16000 bytes held, at most 385 more are taken.
  head_.append(bytes.substr(0, kMaxRequestHead + 1 - std::min(before, kMaxRequestHead + 1)));
  // The end of the head may straddle two pieces.
  const size_t end = head_.find(kEndOfHead, before < 3 ? 0 : before - 3);
  // Bytes past the blank line belong to a body, so a bare line feed there must not refuse the
  // request.
  const size_t through = end == std::string::npos ? head_.size() : end + kEndOfHead.size();
  // A line ended by a bare line feed is refused at once rather than waited on for a CR LF CR LF.
  if (BareLineFeed(head_, before, std::min(through, kMaxRequestHead)) != std::string_view::npos) {
    Refuse(400, "a line of the request head does not end with CR LF");
  } else if (end != std::string::npos && through <= kMaxRequestHead) {
    result_ = ParseRequestHead(std::string_view(head_).substr(0, through));
    state_ = result_.request ? State::kDone : State::kBad;
  } else if (head_.size() > kMaxRequestHead) {
    Refuse(431, "the request head is longer than " + std::to_string(kMaxRequestHead) + " bytes");
  }
  return state_;
}

void HttpRequestReader::Refuse(int status, std::string error) {
  result_ = Refused(status, std::move(error));
  state_ = State::kBad;
}

std::optional<std::string> DecodeRequestPath(std::string_view target) {
  // The query is cut before decoding, so an escaped "%3F" stays in the path as a '?'.
  target = target.substr(0, target.find('?'));
  if (target.empty() || target.front() != '/') return std::nullopt;
  std::string path;
  for (size_t i = 1; i < target.size(); ++i) {
    if (target[i] != '%') {
      path.push_back(target[i]);
      continue;
    }
    // Both digits must exist: in "/a%2" the escape starts at 2, and 2 + 2 is not below the size of
    // 4.
    const int high = i + 2 < target.size() ? HexValue(target[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(target[i + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
    // "%41" gives 4 * 16 + 1 = 65, an 'A'. Output is not scanned again, so "%2541" becomes "%41".
    path.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return path;
}

bool NamesLoopbackServer(std::string_view host, uint16_t port) {
  const std::string name = Lower(host);
  std::string suffix = ":";
  suffix += std::to_string(port);
  // At port 8080 "LOCALHOST:8080" matches and "localhost" does not; at port 80 both "localhost"
  // and "localhost:80" do.
  for (const std::string own : {"127.0.0.1", "localhost"})
    if (name == own + suffix || (port == 80 && name == own)) return true;
  return false;
}

}  // namespace keelson::content_tool
