/*
 * Writes strings with a length prefix and reads them back from chunks cut at arbitrary points.
 * Feed alternates between collecting a length and collecting a body, and keeps both in members, so
 * a string may span several calls.
 */
#include "debugconsole/remote_wire.h"

#include "util/text_encoding.h"

namespace Bramble::Debuger {

void AppendRemoteString(std::string& out, std::string_view text) {
  uint64_t length = text.size();
  // 300 becomes the bytes AC 02. The loop body runs at least once, so an empty string is still
  // sent, as a single 0 byte.
  do {
    uint8_t byte = length & 0x7F;
    length >>= 7;
    if (length) byte |= 0x80;
    out += static_cast<char>(byte);
  } while (length);
  out += text;
}

bool RemoteStringReader::Fail(std::string error) {
  error_ = std::move(error);
  return false;
}

bool RemoteStringReader::Feed(std::span<const uint8_t> bytes, std::vector<std::string>& out) {
  if (!error_.empty()) return false;
  size_t i = 0;
  while (i < bytes.size()) {
    if (state_ == State::Length) {
      const uint8_t byte = bytes[i++];
      length_ |= static_cast<uint64_t>(byte & 0x7F) << (7 * lengthBytes_);
      if (++lengthBytes_ == kMaxVarintBytes && (byte & 0x80))
        return Fail("a string length longer than 5 bytes");
      if (byte & 0x80) continue;
      // Checked before a single body byte is stored, so a huge announced length cannot make the
      // reader buffer more than the limit.
      if (length_ > kMaxRemoteString)
        return Fail("a string of " + std::to_string(length_) + " bytes, above the limit of 65536");
      lengthBytes_ = 0;
      body_.clear();
      state_ = State::Body;
    } else {
      const size_t take = std::min<size_t>(length_ - body_.size(), bytes.size() - i);
      body_.append(reinterpret_cast<const char*>(bytes.data() + i), take);
      i += take;
    }
    // Tested after both branches, so a string of length 0 is complete as soon as its length is
    // read, without waiting for another byte.
    if (state_ == State::Body && body_.size() == length_) {
      out.push_back(Keelson::Text::ToValidUtf8(body_));
      state_ = State::Length;
      length_ = 0;
    }
  }
  return true;
}

}  // namespace Bramble::Debuger
