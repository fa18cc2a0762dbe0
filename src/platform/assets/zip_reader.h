#pragma once
// Reads zip archives held in memory. The central directory is indexed once, checked against the local
// headers it points to; an entry is then found by name and copied or inflated straight from the bytes.
// Nothing changes after construction, so any number of threads read one archive at once.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace keelson::assets {

struct ZipEntry {
  std::string name;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;  // as the central directory declares it
  uint64_t dataOffset = 0;
};

class ZipReader {
 public:
  // Throws std::runtime_error saying what is wrong when the bytes are not a consistent zip archive (or
  // use what this reader does not read: several disks, encryption, methods other than store and deflate).
  explicit ZipReader(std::span<const uint8_t> bytes);
  ZipReader(const ZipReader&) = delete;  // the index points into its own entries
  ZipReader& operator=(const ZipReader&) = delete;

  const std::vector<ZipEntry>& Entries() const { return entries_; }
  // The first entry of that name; null when there is none.
  const ZipEntry* Find(std::string_view name) const;
  // Writes the entry's data into `out`, stopping when `out` is full; returns the bytes written. Throws
  // std::runtime_error when the data is damaged, ends early, or (read whole) fails its CRC-32.
  size_t Read(const ZipEntry& entry, std::span<uint8_t> out) const;

 private:
  std::span<const uint8_t> bytes_;
  std::vector<ZipEntry> entries_;
  std::unordered_map<std::string_view, size_t> byName_;
};

}  // namespace keelson::assets
