#pragma once
// The Debug Adapter Protocol's framing read from a byte stream: each message is
// "Content-Length: N\r\n\r\n" and N bytes. The protocol allows that one header field and nothing
// else, so the first byte that cannot continue it ends the stream: an HTTP request (a web page's
// POST, curl) or a Host/Origin field is refused before any of its body is taken as a message. A
// header past 4 KiB or a body past 16 MiB ends it too. The stream may arrive in any chunks; the
// verdict and the messages do not depend on where it was cut.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keelson::js::debugger {

class DapReader {
 public:
  static constexpr size_t kMaxHeader = 4 << 10;
  static constexpr size_t kMaxBody = 16 << 20;

  // Appends every message the bytes complete to `messages`. False once the stream is not the
  // protocol; Error() then says what the peer sent, and nothing more is read.
  bool Feed(std::string_view bytes, std::vector<std::string>& messages);
  const std::string& Error() const { return error_; }
  // A message's header has begun and is not complete.
  bool InHeader() const { return state_ != State::Body && headerBytes_ > 0; }
  // A message's header is complete and its body is not.
  bool InBody() const { return state_ == State::Body; }

 private:
  enum class State { Name, SpaceBefore, Digits, SpaceAfter, LineEnd, SecondLineStart, HeaderEnd, Body };
  // Reads the header byte at `bytes[i]`; false (with the error set) when it cannot be one.
  bool HeaderByte(std::string_view bytes, size_t i);
  bool Fail(std::string why);

  State state_ = State::Name;
  std::string name_;  // the field name's bytes as they came, while it still matches
  size_t headerBytes_ = 0;
  size_t length_ = 0;
  std::string body_;
  std::string error_;
};

}  // namespace keelson::js::debugger
