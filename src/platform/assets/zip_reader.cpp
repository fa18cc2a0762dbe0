/*
 * Reads zip archives held in memory, including zip64 ones, with entries stored or deflated. The
 * constructor finds the end record, follows it to the central directory and checks each entry
 * against its local header, so that dataOffset and compressedSize lie inside the archive before
 * Read uses them. Bytes does the bounds-checked reading for that walk, and Fail throws
 * std::runtime_error when the archive is damaged or unsupported.
 */
#include "platform/assets/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace keelson::assets {
namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEnd = 0x06054b50;
constexpr uint32_t kEnd64 = 0x06064b50;
constexpr uint32_t kEnd64Locator = 0x07064b50;
// Lengths of the fixed parts only; names, extra fields and comments come after them and vary in
// length.
constexpr size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22, kLocatorSize = 20, kEnd64Size = 56;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Little-endian fields at checked offsets.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // Written without at + count, which could wrap for offsets taken from the archive. With 100
  // bytes, at 90 and count 20, it compares 20 with 10 and refuses.
  bool Has(uint64_t at, uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
  uint64_t Get(uint64_t at, int width) const {
    if (!Has(at, static_cast<uint64_t>(width))) Fail("the archive is cut short");
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes_[at + static_cast<uint64_t>(i)];
    return value;
  }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(Get(at, 2)); }
  uint32_t U32(uint64_t at) const { return static_cast<uint32_t>(Get(at, 4)); }
  uint64_t U64(uint64_t at) const { return Get(at, 8); }
  std::string_view Text(uint64_t at, uint64_t count) const {
    if (!Has(at, count)) Fail("the archive is cut short");
    return {reinterpret_cast<const char*>(bytes_.data() + at), static_cast<size_t>(count)};
  }
  size_t size() const { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
};

// The end of central directory record: the last one whose comment fits the archive.
uint64_t FindEnd(const Bytes& in) {
  if (in.size() < kEndSize) Fail("not a zip archive");
  // The archive comment holds at most 0xffff bytes, so the end record cannot start earlier than
  // this.
  uint64_t lowest = in.size() - kEndSize > 0xffff ? in.size() - kEndSize - 0xffff : 0;
  // The decrement sits in the test so that offset 0 is still tried with an unsigned counter: for a
  // 22-byte archive `at` starts at 1 and is 0 in the body.
  for (uint64_t at = in.size() - kEndSize + 1; at-- > lowest;)
    if (in.U32(at) == kEnd && at + kEndSize + in.U16(at + 20) <= in.size()) return at;
  Fail("not a zip archive");
}

struct Directory {
  uint64_t entries, size, offset;
};

Directory ReadDirectory(const Bytes& in) {
  uint64_t end = FindEnd(in);
  if (in.U16(end + 4) != 0 || in.U16(end + 6) != 0) Fail("the archive spans several disks");
  Directory directory{in.U16(end + 10), in.U32(end + 12), in.U32(end + 16)};
  // All-ones fields announce zip64 values. Without a locator just before the end record they are
  // taken as they stand, since 65535 can also be a real count.
  if (directory.entries == 0xffff || directory.size == 0xffffffff || directory.offset == 0xffffffff) {
    if (end < kLocatorSize || in.U32(end - kLocatorSize) != kEnd64Locator) return directory;
    uint64_t end64 = in.U64(end - kLocatorSize + 8);
    if (in.U32(end64) != kEnd64 || !in.Has(end64, kEnd64Size)) Fail("the zip64 end record is missing");
    directory = {in.U64(end64 + 32), in.U64(end64 + 40), in.U64(end64 + 48)};
  }
  if (!in.Has(directory.offset, directory.size)) Fail("the central directory lies outside the archive");
  // An entry takes at least 46 bytes, so a 460-byte directory may claim 10 at most; this also
  // bounds the reserve in the constructor.
  if (directory.entries > directory.size / kCentralSize) Fail("the central directory is cut short");
  return directory;
}

// Sizes and offsets too large for their field are in the entry's zip64 extra field, in this order.
void ReadZip64(const Bytes& in, uint64_t extra, uint64_t extraSize, ZipEntry& entry, uint64_t& localOffset) {
  for (uint64_t at = extra; at + 4 <= extra + extraSize;) {
    uint16_t id = in.U16(at), size = in.U16(at + 2);
    if (id == 0x0001) {
      uint64_t field = at + 4, fieldEnd = at + 4 + size;
      for (uint64_t* value : {&entry.size, &entry.compressedSize, &localOffset}) {
        // Only values whose 32-bit field is all ones are present. If size and localOffset are but
        // compressedSize is not, the first 8 bytes are the size and the next 8 the offset.
        if (*value != 0xffffffff) continue;
        if (field + 8 > fieldEnd) Fail("entry '" + entry.name + "' has a short zip64 field");
        *value = in.U64(field);
        field += 8;
      }
      return;
    }
    at += 4 + size;
  }
}

}  // namespace

ZipReader::ZipReader(std::span<const uint8_t> bytes) : bytes_(bytes) {
  Bytes in(bytes);
  Directory directory = ReadDirectory(in);
  entries_.reserve(directory.entries);
  uint64_t at = directory.offset;
  for (uint64_t i = 0; i < directory.entries; ++i) {
    if (!in.Has(at, kCentralSize) || in.U32(at) != kCentralHeader) Fail("the central directory is damaged");
    ZipEntry entry;
    uint16_t flags = in.U16(at + 8);
    entry.method = in.U16(at + 10);
    entry.crc = in.U32(at + 16);
    entry.compressedSize = in.U32(at + 20);
    entry.size = in.U32(at + 24);
    uint16_t nameSize = in.U16(at + 28), extraSize = in.U16(at + 30), commentSize = in.U16(at + 32);
    uint64_t localOffset = in.U32(at + 42);
    entry.name = in.Text(at + kCentralSize, nameSize);
    ReadZip64(in, at + kCentralSize + nameSize, extraSize, entry, localOffset);
    if (flags & 1) Fail("entry '" + entry.name + "' is encrypted");
    if (entry.method != 0 && entry.method != 8)
      Fail("entry '" + entry.name + "' uses compression method " + std::to_string(entry.method));
    // The local header must be there and name the same entry; the data follows it.
    if (!in.Has(localOffset, kLocalSize) || in.U32(localOffset) != kLocalHeader ||
        in.Text(localOffset + kLocalSize, in.U16(localOffset + 26)) != entry.name)
      Fail("entry '" + entry.name + "' does not match its local header");
    // The local header's own lengths are used, since its extra field may differ in length from the
    // central one.
    entry.dataOffset = localOffset + kLocalSize + in.U16(localOffset + 26) + in.U16(localOffset + 28);
    if (!in.Has(entry.dataOffset, entry.compressedSize))
      Fail("the data of entry '" + entry.name + "' lies outside the archive");
    entries_.push_back(std::move(entry));
    at += kCentralSize + nameSize + extraSize + commentSize;
  }
  // try_emplace keeps the first entry when a name occurs twice.
  for (size_t i = 0; i < entries_.size(); ++i) byName_.try_emplace(entries_[i].name, i);
}

const ZipEntry* ZipReader::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &entries_[it->second];
}

size_t ZipReader::Read(const ZipEntry& entry, std::span<uint8_t> out) const {
  const uint8_t* data = bytes_.data() + entry.dataOffset;
  size_t written = 0;
  if (entry.method == 0) {
    written = static_cast<size_t>(std::min<uint64_t>(entry.compressedSize, out.size()));
    std::copy_n(data, written, out.data());
  } else {
    z_stream stream{};
    // Negative window bits select raw deflate data, as zip entries carry no zlib header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) Fail("the inflater cannot start");
    // zlib counts in 32 bits: the input and the output are handed over in slices.
    constexpr uint64_t kSlice = std::numeric_limits<uInt>::max();
    uint64_t consumed = 0;
    int status = Z_OK;
    while (status == Z_OK && written < out.size()) {
      if (stream.avail_in == 0) {
        stream.next_in = const_cast<Bytef*>(data + consumed);
        stream.avail_in = static_cast<uInt>(std::min(kSlice, entry.compressedSize - consumed));
        consumed += stream.avail_in;
      }
      stream.next_out = out.data() + written;
      stream.avail_out = static_cast<uInt>(std::min<uint64_t>(kSlice, out.size() - written));
      uInt room = stream.avail_out;
      status = inflate(&stream, Z_NO_FLUSH);
      written += room - stream.avail_out;
      // With the slice used up and more input left, Z_BUF_ERROR only asks for the next slice; once
      // the input is all consumed it stands, and is reported as data that ends early.
      if (status == Z_BUF_ERROR && stream.avail_in == 0 && consumed < entry.compressedSize) status = Z_OK;
    }
    // Comes before the failure check, so the stream's state is freed on errors too.
    inflateEnd(&stream);
    if (status != Z_OK && status != Z_STREAM_END)
      Fail(status == Z_BUF_ERROR ? "the compressed data ends early" : "the compressed data is damaged");
  }
  // The CRC covers the whole entry, so it is compared only when that many bytes were written; a
  // smaller `out` receives the start of the entry, and the returned count tells how much.
  if (written == entry.size &&
      crc32_z(crc32_z(0, nullptr, 0), out.data(), written) != static_cast<uLong>(entry.crc))
    Fail("CRC error");
  return written;
}

}  // namespace keelson::assets
