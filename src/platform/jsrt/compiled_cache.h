#pragma once
// Where an environment keeps the compiled form of its modules between runs. An entry is keyed by
// the engine build that made it, the module's file name and its whole source, so it can only serve
// the module that produced it; the store decides how keys become names and checks what it reads.
// An entry the engine then refuses to decode is compiled again and stored anew. The engine's own
// built-in code is kept there too, when a context is created (engine_code.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace keelson::js {

struct CompiledKey {
  std::string_view engine;  // EngineBuildId()
  std::string_view file;
  std::string_view source;
};

class CompiledCache {
 public:
  virtual ~CompiledCache() = default;
  // The bytes stored under `key`, or nothing when there are none (or they are damaged).
  virtual std::optional<std::vector<uint8_t>> Find(const CompiledKey& key) = 0;
  // Keeps `bytes` under `key`, replacing what was there. A store that cannot write says so in the
  // log and carries on.
  virtual void Store(const CompiledKey& key, std::span<const uint8_t> bytes) = 0;
};

// How modules of one environment were made, since it was created.
struct ModuleCounts {
  int compiled = 0;   // from source
  int fromCache = 0;  // decoded from a cache entry
  int refused = 0;    // cache entries the engine would not decode (compiled again)
  // The context the environment runs in decoded the engine's built-in code from a cache.
  bool engineCodeFromCache = false;
};

// The engine and the form this runtime compiles modules in: an entry made under another is never used.
std::string_view EngineBuildId();

}  // namespace keelson::js
