// libFuzzer target for the script debugger's request reader: arbitrary bytes, cut into arbitrary
// chunks, go through DapReader, and a plain model that reads the whole stream at once checks it: the
// same messages, the same verdict, nothing delivered after a refusal, and the same idea of where the
// stream stopped (inside a header, inside a body), which the header deadline relies on. A refusal's
// reason is plain printable text of bounded length (what a peer sent never reaches the log raw).
// Any difference aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jsrt/debugger/dap_reader.h"

namespace {

using keelson::js::debugger::DapReader;

enum class Tail { None, Header, Body };

struct Model {
  std::vector<std::string> messages;
  bool bad = false;
  Tail tail = Tail::None;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The format read straight from the whole buffer: "Content-Length:" (any case), blanks, digits,
// blanks, CR LF CR LF, then the body; a header of at most 4 KiB, a body of at most 16 MiB.
Model ReadWhole(std::string_view s) {
  Model model;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    // The next header byte: false at the end of the stream (the stream stops inside this header),
    // and a refusal when the header would pass its limit.
    auto next = [&](char& c) {
      if (j == s.size()) {
        model.tail = Tail::Header;
        return false;
      }
      if (j - i >= DapReader::kMaxHeader) {
        model.bad = true;
        return false;
      }
      c = s[j++];
      return true;
    };
    auto refuse = [&] {
      model.bad = true;
      return model;
    };
    char c = 0;
    for (char expected : std::string_view("content-length:")) {
      if (!next(c)) return model;
      if (Lower(c) != expected) return refuse();
    }
    do {
      if (!next(c)) return model;
    } while (IsSpace(c));
    if (!IsDigit(c)) return refuse();
    size_t length = 0;
    while (IsDigit(c)) {
      length = length * 10 + static_cast<size_t>(c - '0');
      if (length > DapReader::kMaxBody) return refuse();
      if (!next(c)) return model;
    }
    while (IsSpace(c))
      if (!next(c)) return model;
    if (c != '\r') return refuse();
    for (char expected : std::string_view("\n\r\n")) {
      if (!next(c)) return model;
      if (c != expected) return refuse();
    }
    if (s.size() - j < length) {
      model.tail = Tail::Body;
      return model;
    }
    model.messages.emplace_back(s.substr(j, length));
    i = j + length;
  }
  return model;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "dap reader fuzzer: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const size_t seed = input.ConsumeIntegralInRange<size_t>(0, 64);
  const std::string stream = input.ConsumeRemainingBytesAsString();
  const Model model = ReadWhole(stream);

  DapReader reader;
  std::vector<std::string> got;
  bool good = true;
  size_t at = 0, step = seed + 1;
  while (at < stream.size()) {
    const size_t n = std::min(step, stream.size() - at);
    if (!reader.Feed(std::string_view(stream).substr(at, n), got)) {
      good = false;
      const std::string& why = reader.Error();
      Check(!why.empty() && why.size() <= 200, "a refusal without a reason, or a long one");
      for (char ch : why) Check(ch >= 0x20 && ch < 0x7f, "a reason that is not printable text");
      const size_t before = got.size();
      Check(!reader.Feed("Content-Length: 0\r\n\r\n", got), "a refused stream recovered");
      Check(got.size() == before, "messages after the refusal");
      break;
    }
    at += n;
    step = (step * 7 + 3) % 97 + 1;  // chunks of changing sizes
  }
  Check(good == !model.bad, "a different verdict");
  Check(got == model.messages, "different messages");
  if (good) {
    Check(reader.InHeader() == (model.tail == Tail::Header), "a different idea of an unfinished header");
    Check(reader.InBody() == (model.tail == Tail::Body), "a different idea of an unfinished body");
  }
  for (const auto& m : got) Check(m.size() <= DapReader::kMaxBody, "a message past the limit");
  return 0;
}
