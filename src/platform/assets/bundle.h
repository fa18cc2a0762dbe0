#pragma once
// Bundles are zip archives (libzip) whose entries are named by the assets' relative paths.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keelson::assets {

struct BundleFile {
  std::string entryName;
  std::filesystem::path source;
};

// Writes the archive at `target` (replacing it). Entries carry a fixed timestamp, so the same files give
// the same bytes and an unchanged bundle keeps its hash from one build to the next.
void WriteBundle(const std::filesystem::path& target, const std::vector<BundleFile>& files);

// An open archive, mapped into memory so that reading an entry costs no system call. Its integrity is
// the caller's to check (against the catalog's SHA-256) before it trusts what it reads. Reading is safe
// from any thread: one archive handle serves one reader at a time.
class BundleReader {
 public:
  // Throws ContentError naming the file when it is missing or not a zip archive.
  explicit BundleReader(const std::filesystem::path& file);
  ~BundleReader();
  BundleReader(const BundleReader&) = delete;
  BundleReader& operator=(const BundleReader&) = delete;

  bool Contains(std::string_view entryName);
  // Throws ContentError when the entry is missing or cannot be read.
  std::vector<uint8_t> Read(std::string_view entryName);
  // The archive's bytes as they are on disk.
  std::span<const uint8_t> Bytes() const;

 private:
  std::filesystem::path file_;
  std::mutex mutex_;
  struct Archive;
  std::unique_ptr<Archive> archive_;
};

}  // namespace keelson::assets
