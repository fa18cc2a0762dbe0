/*
 * Splits a byte stream into message bodies with a state machine whose whole position lives in
 * members, so a chunk may end anywhere. Feed sends header bytes one at a time through HeaderByte
 * and copies body bytes in bulk. The end of a body resets the machine for the next header. The
 * first failure stores its text in error_, and from then on Feed returns false without reading.
 */
#include "platform/jsrt/debugger/dap_reader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace keelson::js::debugger {

namespace {

// Kept in lower case, since HeaderByte folds only the incoming byte before comparing.
constexpr std::string_view kField = "content-length:";
constexpr std::string_view kOnlyField = "only Content-Length belongs in a Debug Adapter Protocol header";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-';
}

bool SameWord(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Why a line that should have been Content-Length is refused, told from the bytes that start it.
// Only a method or a field name of plain letters is named: the rest of what a peer sends stays out
// of the log.
std::string WhyNotTheHeader(std::string_view line) {
  static constexpr std::array kMethods = {"GET",     "POST",  "PUT",     "DELETE", "HEAD",
                                          "OPTIONS", "PATCH", "CONNECT", "TRACE"};
  // The space after the method is required: "GET /" is named, "GETX" is not.
  for (std::string_view method : kMethods)
    if (line.size() > method.size() && line.starts_with(method) && line[method.size()] == ' ')
      return "sent an HTTP request (" + std::string(method) + "), not the Debug Adapter Protocol";
  const size_t colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  if (colon != std::string_view::npos && colon > 0 && colon <= 64 &&
      std::all_of(name.begin(), name.end(), IsTokenChar)) {
    const bool web = SameWord(name, "Host") || SameWord(name, "Origin");
    return "sent the header field " + std::string(name) +
           (web ? ", as a web browser or an HTTP client does" : "") + " (" + std::string(kOnlyField) + ")";
  }
  return "sent bytes that are not a Content-Length header (not the Debug Adapter Protocol)";
}

}  // namespace

bool DapReader::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool DapReader::HeaderByte(std::string_view bytes, size_t i) {
  const char c = bytes[i];
  if (++headerBytes_ > kMaxHeader) return Fail("sent a header of more than 4 KiB");
  switch (state_) {
    case State::Name:
      // headerBytes_ already counts this byte, so the first one is compared with kField[0]. The
      // index stays in range because the state changes as soon as all 15 characters have matched.
      if (Lower(c) != kField[headerBytes_ - 1]) {
        // The line so far: what matched the field's name, then the rest of this chunk.
        return Fail(WhyNotTheHeader(name_ + std::string(bytes.substr(i, 80))));
      }
      name_ += c;
      if (headerBytes_ == kField.size()) state_ = State::SpaceBefore;
      return true;
    case State::SpaceBefore:
      if (IsSpace(c)) return true;
      if (!IsDigit(c)) return Fail("sent a Content-Length that is not a number");
      length_ = static_cast<size_t>(c - '0');
      state_ = State::Digits;
      return true;
    case State::Digits:
      if (IsDigit(c)) {
        length_ = length_ * 10 + static_cast<size_t>(c - '0');
        // Checked after each digit, so length_ is at most 16 MiB before the next multiplication
        // and cannot overflow, however many digits come. "123" gives 1, 12, 123.
        if (length_ > kMaxBody) return Fail("announced a message of more than 16 MiB");
        return true;
      }
      if (IsSpace(c)) {
        state_ = State::SpaceAfter;
        return true;
      }
      // A byte that ends the digits is judged as one after a space, so "12\r" and "12 \r" both
      // pass, while "1 2" fails.
      [[fallthrough]];
    case State::SpaceAfter:
      if (IsSpace(c)) return true;
      if (c == '\n') return Fail("sent a header line that does not end in CR LF");
      if (c != '\r') return Fail("sent a Content-Length that is not a number");
      state_ = State::LineEnd;
      return true;
    case State::LineEnd:
    case State::HeaderEnd:
      if (c != '\n') return Fail("sent a header line that does not end in CR LF");
      state_ = state_ == State::LineEnd ? State::SecondLineStart : State::Body;
      return true;
    case State::SecondLineStart:
      if (c != '\r') return Fail(WhyNotTheHeader(bytes.substr(i, 80)));
      state_ = State::HeaderEnd;
      return true;
    // Not reached from Feed, which takes body bytes itself.
    case State::Body:
      break;
  }
  return true;
}

bool DapReader::Feed(std::string_view bytes, std::vector<std::string>& messages) {
  if (!error_.empty()) return false;
  size_t i = 0;
  for (;;) {
    // Tested before the end of the chunk, so a body of length 0 completes at once instead of
    // waiting for more bytes.
    if (state_ == State::Body) {
      const size_t take = std::min(length_ - body_.size(), bytes.size() - i);
      body_.append(bytes.substr(i, take));
      i += take;
      if (body_.size() < length_) return true;
      messages.push_back(std::exchange(body_, {}));
      state_ = State::Name;
      name_.clear();
      headerBytes_ = 0;
      length_ = 0;
      continue;
    }
    if (i == bytes.size()) return true;
    if (!HeaderByte(bytes, i++)) return false;
  }
}

}  // namespace keelson::js::debugger
