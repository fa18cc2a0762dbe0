// libFuzzer target for the content server's request reader: arbitrary bytes go through
// HttpRequestReader whole and cut into pieces of changing sizes, and both must reach the same verdict
// (the same request, or the same refusal). An accepted request must hold only what the reader allows,
// and read back as itself once written out again; its path must decode once (re-encoded, it decodes
// to the same bytes). Any difference aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "http_request.h"

namespace {

using keelson::content_tool::DecodeRequestPath;
using keelson::content_tool::HeadResult;
using keelson::content_tool::HttpRequest;
using keelson::content_tool::HttpRequestReader;
using keelson::content_tool::kMaxHeaders;
using keelson::content_tool::ParseRequestHead;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "request reader fuzzer: %s\n", what);
    std::abort();
  }
}

bool Same(const HttpRequest& a, const HttpRequest& b) {
  return a.method == b.method && a.target == b.target && a.version == b.version && a.headers == b.headers;
}

bool Same(const HeadResult& a, const HeadResult& b) {
  if (a.request.has_value() != b.request.has_value()) return false;
  return a.request ? Same(*a.request, *b.request) : a.status == b.status && a.error == b.error;
}

bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void CheckRequest(const HttpRequest& request) {
  Check(!request.method.empty() && std::all_of(request.method.begin(), request.method.end(), IsTokenChar),
        "a method that is not a token");
  Check(!request.target.empty() && std::all_of(request.target.begin(), request.target.end(),
                                               [](char c) { return c > 0x20 && c < 0x7F; }),
        "a target with a character it may not hold");
  Check(request.version == "HTTP/1.0" || request.version == "HTTP/1.1", "another version");
  Check(request.headers.size() <= kMaxHeaders, "too many headers");
  size_t hosts = 0;
  for (const auto& [name, value] : request.headers) {
    Check(!name.empty() && std::all_of(name.begin(), name.end(),
                                       [](char c) { return IsTokenChar(c) && !(c >= 'A' && c <= 'Z'); }),
          "a header name that is not a lower-case token");
    Check(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
          "a line end or NUL in a value");
    Check(value.empty() ||
              (value.front() != ' ' && value.front() != '\t' && value.back() != ' ' && value.back() != '\t'),
          "a value not trimmed");
    hosts += name == "host";
  }
  Check(hosts == 1 && request.Header("host") != nullptr, "not exactly one Host");

  // Written out again (no space after the colon, so never longer than what was read), it reads back.
  std::string again = request.method + " " + request.target + " " + request.version + "\r\n";
  for (const auto& [name, value] : request.headers) again += name + ":" + value + "\r\n";
  again += "\r\n";
  const HeadResult reread = ParseRequestHead(again);
  Check(reread.request && Same(*reread.request, request), "a request that does not read back as itself");

  if (const auto path = DecodeRequestPath(request.target)) {
    Check(path->find('\0') == std::string::npos, "a NUL in a decoded path");
    std::string encoded = "/";
    for (unsigned char c : *path) {
      constexpr char kHex[] = "0123456789ABCDEF";
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    Check(DecodeRequestPath(encoded) == path, "a path that does not decode once");
    const std::string_view plain = std::string_view(request.target).substr(0, request.target.find('?'));
    if (plain.find('%') == std::string_view::npos) Check(*path == plain.substr(1), "a plain path changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const size_t seed = input.ConsumeIntegralInRange<size_t>(0, 255);
  const std::string stream = input.ConsumeRemainingBytesAsString();

  HttpRequestReader whole;
  whole.Feed(stream);
  HttpRequestReader pieces;
  size_t at = 0, step = seed + 1;
  while (at < stream.size() && pieces.GetState() == HttpRequestReader::State::kReading) {
    const size_t n = std::min(step, stream.size() - at);
    pieces.Feed(std::string_view(stream).substr(at, n));
    at += n;
    step = (step * 7 + 3) % 257 + 1;  // pieces of changing sizes, single bytes among them
  }
  Check(whole.GetState() == pieces.GetState(), "a different state in pieces");
  if (whole.GetState() == HttpRequestReader::State::kReading) return 0;
  Check(Same(whole.Result(), pieces.Result()), "a different verdict in pieces");
  if (whole.GetState() == HttpRequestReader::State::kBad) {
    Check(whole.Result().status == 400 || whole.Result().status == 431, "a refusal of another status");
    Check(!whole.Result().error.empty(), "a refusal without a reason");
    return 0;
  }
  CheckRequest(*whole.Result().request);
  return 0;
}
