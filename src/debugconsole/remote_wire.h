#pragma once
// The remote viewer's wire format, both directions: a stream of strings, each its byte length as an
// unsigned varint (7-bit groups, least significant first, high bit set while more follow) and then
// its UTF-8 bytes. The reader trusts nothing: a length of more than 5 bytes or above kMaxRemoteString
// is an error that ends the connection, and text that is not UTF-8 has U+FFFD in place of each bad
// sequence.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Bramble::Debuger {

inline constexpr size_t kMaxRemoteString = 64 * 1024;
inline constexpr size_t kMaxVarintBytes = 5;

void AppendRemoteString(std::string& out, std::string_view text);

class RemoteStringReader {
 public:
  // Adds bytes as they arrive, in any chunks; complete strings are appended to `out`. Returns false,
  // with Error() telling why, once the stream is bad; it stays bad.
  bool Feed(std::span<const uint8_t> bytes, std::vector<std::string>& out);
  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string error);

  enum class State { Length, Body } state_ = State::Length;
  uint64_t length_ = 0;
  size_t lengthBytes_ = 0;
  std::string body_;
  std::string error_;
};

}  // namespace Bramble::Debuger
