#pragma once
// The compiled form of the game's modules, kept in a folder beside the content cache so that the next
// start decodes them instead of compiling. One file per module, named by the SHA-256 of its key.
//
// The engine decodes what it is given as it is, and a crafted encoding crashes it; so an entry is
// handed over only when this host wrote it for this very module. Its header names the engine build,
// the module's file name and the SHA-256 of the source it was compiled from (the text the content
// system verified), each compared with the key asked for; and the whole entry, header and encoding,
// carries an HMAC-SHA-256 under a secret of this data folder, made on first use and kept beside the
// cache folder rather than in it. A swapped entry names another module; one copied from another data
// folder, written by hand or cut short fails the HMAC. Either is compiled again and replaced.
//
// What this cannot defend against: a writer who can replace the host's own files. The secret is a
// file of the user's like the entries, so whoever can write it can sign anything, and could as well
// replace the host's binary or its content.
//
// Every edit and every content update leaves entries nobody asks for again. An entry read is marked
// as used (its modification time, once a day at most). The first store of a run removes what has not
// been used for kUnusedFor, and every store keeps the folder within its size cap by removing the
// entries used least recently (those this run used count as the most recent).
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/jsrt/compiled_cache.h"

class CompiledScriptFolder final : public keelson::js::CompiledCache {
 public:
  static constexpr std::chrono::hours kUnusedFor{24 * 30};
  // Some hundred modules take a few megabytes; the engine's own built-in code about 300 KB.
  static constexpr uint64_t kDefaultMaxBytes = uint64_t{64} << 20;
  // The secret is the file `folder` + ".key", beside it. An entry larger than `maxBytes` on its own
  // is not stored.
  explicit CompiledScriptFolder(std::filesystem::path folder, uint64_t maxBytes = kDefaultMaxBytes);

  // Beside the content system's cache: "compiled-scripts" in the folder that holds it.
  static std::filesystem::path BesideContentCache();

  std::optional<std::vector<uint8_t>> Find(const keelson::js::CompiledKey& key) override;
  void Store(const keelson::js::CompiledKey& key, std::span<const uint8_t> bytes) override;

 private:
  using Secret = std::array<uint8_t, 32>;
  using Time = std::filesystem::file_time_type;
  struct Held {
    uint64_t bytes;
    Time used;
  };

  // Null when it can neither be read nor made (then nothing is found or stored).
  const Secret* SigningSecret();
  // What the folder holds, read at the first store of a run; entries unused for kUnusedFor go.
  void IndexFolder();
  void KeepWithinCap(const std::filesystem::path& stored);
  void WarnUnwritable(const std::string& why);

  std::filesystem::path folder_;
  std::filesystem::path secretFile_;
  uint64_t maxBytes_;
  std::optional<Secret> secret_;
  bool secretTried_ = false;
  bool warnedUnwritable_ = false;
  std::map<std::filesystem::path, Time> usedThisRun_;
  std::optional<std::map<std::filesystem::path, Held>> index_;
  uint64_t indexedBytes_ = 0;
};
