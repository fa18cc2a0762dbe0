// libFuzzer target for the remote console's reader: arbitrary bytes, cut into arbitrary chunks, go
// through RemoteStringReader, and a plain model that reads the whole stream at once checks it: the
// same strings, each valid UTF-8 and at most 64 KiB, and the same verdict (a bad length ends the
// stream, and nothing is delivered after it). Any difference aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "debugconsole/remote_wire.h"
#include "util/text_encoding.h"

namespace {

using Bramble::Debuger::kMaxRemoteString;
using Bramble::Debuger::RemoteStringReader;

struct Model {
  std::vector<std::string> strings;
  bool bad = false;
};

// The format read straight from the whole buffer.
Model ReadWhole(const std::vector<uint8_t>& bytes) {
  Model model;
  size_t i = 0;
  while (i < bytes.size()) {
    uint64_t length = 0;
    size_t groups = 0;
    bool more = true;
    while (more && i < bytes.size()) {
      const uint8_t b = bytes[i++];
      length |= static_cast<uint64_t>(b & 0x7F) << (7 * groups);
      more = b & 0x80;
      if (++groups == 5 && more) {
        model.bad = true;
        return model;
      }
    }
    if (more) return model;  // the stream ends inside a length
    if (length > kMaxRemoteString) {
      model.bad = true;
      return model;
    }
    if (bytes.size() - i < length) return model;  // the stream ends inside a string
    model.strings.push_back(Keelson::Text::ToValidUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data() + i), static_cast<size_t>(length))));
    i += length;
  }
  return model;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "remote reader fuzzer: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const size_t seed = input.ConsumeIntegralInRange<size_t>(0, 64);
  const std::vector<uint8_t> stream = input.ConsumeRemainingBytes<uint8_t>();
  const Model model = ReadWhole(stream);

  RemoteStringReader reader;
  std::vector<std::string> got;
  bool good = true;
  size_t at = 0, step = seed + 1;
  while (at < stream.size()) {
    const size_t n = std::min(step, stream.size() - at);
    const bool fed = reader.Feed(std::span(stream.data() + at, n), got);
    if (!fed) {
      good = false;
      Check(!reader.Error().empty(), "a failure without a reason");
      const size_t before = got.size();
      Check(!reader.Feed(std::span(stream.data(), std::min<size_t>(1, stream.size())), got), "a bad stream recovered");
      Check(got.size() == before, "strings after the failure");
      break;
    }
    at += n;
    step = (step * 7 + 3) % 97 + 1;  // chunks of changing sizes
  }
  Check(good == !model.bad, "a different verdict");
  Check(got == model.strings, "different strings");
  for (const auto& s : got) {
    Check(s.size() <= kMaxRemoteString * 3, "a string past the limit");
    Check(Keelson::Text::IsValidUtf8(s), "a string that is not UTF-8");
  }
  return 0;
}
