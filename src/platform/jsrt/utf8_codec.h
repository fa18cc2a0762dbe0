#pragma once
// UTF-8 as the web's TextEncoder and TextDecoder define it: unpaired surrogates encode as U+FFFD, and
// a decoder replaces each maximal invalid subsequence with one U+FFFD (or reports it when fatal). The
// decoder keeps an unfinished sequence between chunks, so a stream can be cut anywhere.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace keelson::js::detail {

// UTF-16 code units into UTF-8; a lone surrogate becomes EF BF BD.
std::string EncodeUtf8(std::u16string_view text);

struct EncodeIntoResult {
  size_t read = 0;     // UTF-16 code units consumed
  size_t written = 0;  // bytes written
};
// As much of `text` as fits into `out`, whole code points only.
EncodeIntoResult EncodeUtf8Into(std::u16string_view text, std::span<uint8_t> out);

class Utf8Decoder {
 public:
  // Appends the code units of `bytes` to `out`. `flush`: the input ends here, so an unfinished
  // sequence is an error. Returns false on the first error when fatal (the decoder is then reset and
  // `out` holds what came before it).
  bool Decode(std::span<const uint8_t> bytes, bool flush, bool fatal, std::u16string& out);
  void Reset() { *this = Utf8Decoder(); }
  // Its whole state in one integer, for an owner that keeps it in a script object's slot.
  uint32_t Pack() const;
  static Utf8Decoder Unpack(uint32_t packed);

 private:
  uint32_t codePoint_ = 0;
  uint8_t bytesSeen_ = 0;
  uint8_t bytesNeeded_ = 0;
  uint8_t lower_ = 0x80;
  uint8_t upper_ = 0xBF;
};

}  // namespace keelson::js::detail
