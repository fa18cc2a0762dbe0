#pragma once
// Bundles are zip archives whose entries are named by the assets' relative paths: written with libzip,
// read by the zip reader straight from memory.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/content_limits.h"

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
// from any number of threads at once.
//
// Sizes an archive declares are checked against the limits when it is opened (each entry, and all of
// them together against the archive's own size times the ratio), and entries are inflated in chunks
// that stop at the size the entry declares: a bomb fails at once, and a lying size costs no more than
// the limits.
class BundleReader {
 public:
  // Throws ContentError naming the file when it is missing, not a consistent zip archive, or declares
  // more than the limits allow.
  explicit BundleReader(const std::filesystem::path& file, const ContentLimits& limits = {});
  ~BundleReader();
  BundleReader(const BundleReader&) = delete;
  BundleReader& operator=(const BundleReader&) = delete;

  bool Contains(std::string_view entryName) const;
  // Throws ContentError when the entry is missing, cannot be read, or inflates beyond its size.
  std::vector<uint8_t> Read(std::string_view entryName) const;
  std::string ReadText(std::string_view entryName) const;
  // The archive's bytes as they are on disk.
  std::span<const uint8_t> Bytes() const;

 private:
  template <class Bytes>
  Bytes ReadEntry(std::string_view entryName) const;
  void CheckDeclaredSizes(const ContentLimits& limits);

  std::filesystem::path file_;
  struct Archive;
  std::unique_ptr<Archive> archive_;
};

}  // namespace keelson::assets
