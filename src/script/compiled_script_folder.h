#pragma once
// The compiled form of the game's modules, kept in a folder beside the content cache so that the next
// start decodes them instead of compiling. One file per module, named by the SHA-256 of its key
// (engine build, file name, source); the file holds the SHA-256 of its payload before the payload,
// so a damaged or cut-short file is found out before the engine sees it, and is then replaced.
//
// Every edit and every content update leaves entries nobody asks for again. An entry read is marked
// as used (its modification time, once a day at most); the first store of a run removes what has not
// been used for kUnusedFor, so the folder holds about what recent starts needed.
#include <chrono>
#include <filesystem>

#include "platform/jsrt/compiled_cache.h"

class CompiledScriptFolder final : public keelson::js::CompiledCache {
 public:
  static constexpr std::chrono::hours kUnusedFor{24 * 30};

  explicit CompiledScriptFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Beside the content system's cache: "compiled-scripts" in the folder that holds it.
  static std::filesystem::path BesideContentCache();

  std::optional<std::vector<uint8_t>> Find(const keelson::js::CompiledKey& key) override;
  void Store(const keelson::js::CompiledKey& key, std::span<const uint8_t> bytes) override;

 private:
  std::filesystem::path FileOf(const keelson::js::CompiledKey& key) const;
  void RemoveUnused();

  std::filesystem::path folder_;
  bool warnedUnwritable_ = false;
  bool pruned_ = false;
};
