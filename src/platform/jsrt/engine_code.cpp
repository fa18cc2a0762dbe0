#include "platform/jsrt/engine_code.h"

#include <js/Initialization.h>

#include <deque>
#include <vector>

namespace keelson::js::detail {

namespace {

constexpr std::string_view kFile = "the engine's built-in code";

CompiledKey Key() { return {EngineBuildId(), kFile, {}}; }

// The engine reads decoded built-in code until it shuts down, so the bytes stay for the process; a
// later context that reads the same bytes shares them (a restart would otherwise keep another copy).
const std::vector<uint8_t>& Kept(std::vector<uint8_t> bytes) {
  static std::deque<std::vector<uint8_t>> kept;
  for (const std::vector<uint8_t>& k : kept)
    if (k == bytes) return k;
  return kept.emplace_back(std::move(bytes));
}

// The engine's writer is a plain function: the cache being filled is set around the call.
CompiledCache* storingInto = nullptr;

bool Store(JSContext*, JS::SelfHostedCache bytes) {
  // A store that fails says so itself; the code is compiled either way.
  storingInto->Store(Key(), std::span<const uint8_t>(bytes.data(), bytes.size()));
  return true;
}

}  // namespace

bool InitEngineCode(JSContext* cx, CompiledCache* cache, bool& fromCache) {
  fromCache = false;
  if (!cache || !EngineLibraryIdentified()) return JS::InitSelfHostedCode(cx);
  if (std::optional<std::vector<uint8_t>> bytes = cache->Find(Key()); bytes && !bytes->empty()) {
    const std::vector<uint8_t>& kept = Kept(std::move(*bytes));
    fromCache = true;
    return JS::InitSelfHostedCode(cx, JS::SelfHostedCache(kept.data(), kept.size()));
  }
  storingInto = cache;
  const bool compiled = JS::InitSelfHostedCode(cx, nullptr, &Store);
  storingInto = nullptr;
  return compiled;
}

}  // namespace keelson::js::detail
