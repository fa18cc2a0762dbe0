// The zip reader over archives that libzip wrote, and over the same archives damaged byte by byte.
#include "platform/assets/zip_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <stdexcept>

#include "fixtures/test_files.h"
#include "platform/assets/bundle.h"
#include "support/temp_dir.h"

namespace keelson::assets {
namespace {

namespace fs = std::filesystem;

// Points into the string without copying it, so the string must outlive the span; the tests keep
// each archive in a variable for this reason.
std::span<const uint8_t> Span(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// An archive of the files, written by the bundle writer (".png" entries are stored, others deflated).
std::string Archive(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  // The bundle writer is given a name and a path for each entry, so the contents are first written
  // to disk below src.
  std::vector<BundleFile> entries;
  for (const auto& [name, contents] : files)
    entries.push_back({name, testing::WriteTestFile(folder / "src" / name, contents)});
  WriteBundle(folder / "archive.zip", entries);
  return testing::ReadTestFile(folder / "archive.zip");
}

std::string Text(const ZipReader& zip, const std::string& name) {
  const ZipEntry* entry = zip.Find(name);
  if (!entry) return "(missing)";
  // One byte more than the entry's stated size, so an entry that unpacks to too much would show up
  // in the text; the resize then cuts it to what was really read.
  std::string out(entry->size + 1, '\0');
  out.resize(zip.Read(*entry, {reinterpret_cast<uint8_t*>(out.data()), out.size()}));
  return out;
}

// Turns a refusal into its message, so that a table of cases can compare strings. "(accepted)"
// stands for no exception; exceptions not derived from runtime_error pass through.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(ZipReader, ReadsStoredDeflatedAndEmptyEntries) {
  testing::TempDir temp;
  std::string big(100'000, 'w');
  // Changes every seventh letter, for example index 7 to 'h' and index 28 to 'c', so the text
  // still packs well but misplaced output would be noticed.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  std::string bytes =
      Archive(temp.Path(), {{"ui/boat.png", "stored bytes"}, {"big.txt", big}, {"empty.txt", ""}});
  ZipReader zip(Span(bytes));
  ASSERT_EQ(zip.Entries().size(), 3u);
  // In the zip format method 0 is stored and 8 is deflated.
  EXPECT_EQ(zip.Find("ui/boat.png")->method, 0);
  EXPECT_EQ(zip.Find("big.txt")->method, 8);
  EXPECT_EQ(Text(zip, "ui/boat.png"), "stored bytes");
  EXPECT_EQ(Text(zip, "big.txt"), big);
  EXPECT_EQ(Text(zip, "empty.txt"), "");
  EXPECT_EQ(zip.Find("boat.png"), nullptr);

  // A short buffer stops the read where it is full.
  std::string part(5, '\0');
  EXPECT_EQ(zip.Read(*zip.Find("big.txt"), {reinterpret_cast<uint8_t*>(part.data()), part.size()}), 5u);
  EXPECT_EQ(part, big.substr(0, 5));
}

// Appends the lowest byte first, as zip wants it: 0x04034b50 in 4 bytes becomes 50 4b 03 04, which
// is "PK" followed by 3 and 4.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// One stored entry whose sizes and offset are all in zip64 fields, found through the zip64 end record:
// what a writer makes of an archive past 65 535 entries or 4 GiB.
std::string Zip64Archive(const std::string& name, const std::string& data) {
  uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  std::string zip;
  Put(zip, 0x04034b50, 4);
  Put(zip, 45, 2);  // needed to extract
  Put(zip, 0, 2);   // flags
  Put(zip, 0, 2);   // stored
  Put(zip, 0, 4);   // time and date
  Put(zip, crc, 4);
  // All ones in a size field means that the real value is in the zip64 extra field.
  Put(zip, 0xffffffff, 4);
  Put(zip, 0xffffffff, 4);
  Put(zip, name.size(), 2);
  // The extra field's length: 2 bytes of tag, 2 of length and two 8-byte sizes make 20.
  Put(zip, 20, 2);
  zip += name;
  Put(zip, 1, 2);
  Put(zip, 16, 2);
  Put(zip, data.size(), 8);
  Put(zip, data.size(), 8);
  zip += data;

  uint64_t central = zip.size();
  Put(zip, 0x02014b50, 4);
  Put(zip, 45, 2);  // made by
  Put(zip, 45, 2);
  Put(zip, 0, 2);
  Put(zip, 0, 2);
  Put(zip, 0, 4);
  Put(zip, crc, 4);
  Put(zip, 0xffffffff, 4);
  Put(zip, 0xffffffff, 4);
  Put(zip, name.size(), 2);
  // Here the extra field also carries the offset, so it is 4 + 3 * 8 = 28 bytes.
  Put(zip, 28, 2);  // extra
  Put(zip, 0, 2);   // comment
  Put(zip, 0, 2);   // disk
  Put(zip, 0, 2);   // internal attributes
  Put(zip, 0, 4);   // external attributes
  Put(zip, 0xffffffff, 4);
  zip += name;
  Put(zip, 1, 2);
  Put(zip, 24, 2);
  Put(zip, data.size(), 8);
  Put(zip, data.size(), 8);
  Put(zip, 0, 8);  // the local header's offset
  // Taken before the end records are appended, since it must cover the directory alone.
  uint64_t centralSize = zip.size() - central;

  uint64_t end64 = zip.size();
  Put(zip, 0x06064b50, 4);
  // The record's size without its first 12 bytes: 2 + 2 + 4 + 4 + 4 * 8 = 44.
  Put(zip, 44, 8);
  Put(zip, 45, 2);
  Put(zip, 45, 2);
  Put(zip, 0, 4);
  Put(zip, 0, 4);
  Put(zip, 1, 8);
  Put(zip, 1, 8);
  Put(zip, centralSize, 8);
  Put(zip, central, 8);
  Put(zip, 0x07064b50, 4);
  Put(zip, 0, 4);
  Put(zip, end64, 8);
  Put(zip, 1, 4);
  Put(zip, 0x06054b50, 4);
  Put(zip, 0, 4);
  // The classic counts, size and offset are all ones, which sends the reader to the zip64 record.
  Put(zip, 0xffff, 2);
  Put(zip, 0xffff, 2);
  Put(zip, 0xffffffff, 4);
  Put(zip, 0xffffffff, 4);
  Put(zip, 0, 2);
  return zip;
}

TEST(ZipReader, SizesAndOffsetsTooLargeForTheClassicFieldsAreReadFromTheZip64Ones) {
  std::string bytes = Zip64Archive("far.txt", "beyond 4 GiB");
  ZipReader zip(Span(bytes));
  ASSERT_EQ(zip.Entries().size(), 1u);
  EXPECT_EQ(zip.Entries()[0].size, 12u);
  EXPECT_EQ(Text(zip, "far.txt"), "beyond 4 GiB");

  // The zip64 end record it points to must be there.
  std::string moved = bytes;
  // The locator's offset to the end record starts 8 bytes in, after the signature and a disk
  // number. Flipping its lowest bit points one byte off, where no signature is.
  moved[moved.rfind("PK\x06\x07") + 8] ^= 1;
  EXPECT_EQ(ErrorOf([&] { ZipReader broken(Span(moved)); }), "the zip64 end record is missing");
}

TEST(ZipReader, DamagedArchivesAreRefusedWithWhatIsWrong) {
  testing::TempDir temp;
  const std::string good = Archive(temp.Path(), {{"a.png", "stored contents"}});
  const size_t central = good.find("PK\x01\x02");
  const size_t end = good.rfind("PK\x05\x06");
  ASSERT_NE(central, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // Overwrites without changing the length, so the positions found above hold for each altered
  // copy.
  auto changed = [&](size_t at, std::string with) {
    return std::string(good).replace(at, with.size(), with);
  };
  struct Case {
    std::string what;
    std::string bytes;
    std::string error;  // when opened, or else when the entry is read
  };
  // Positions follow the zip layout: end + 16 is the directory's offset, set to 65535 in a far
  // smaller archive; 30 is the first letter of the name in the local header; central + 8 holds the
  // flags, whose lowest bit means encrypted; central + 10 is the method.
  const Case cases[] = {
      {"nothing", "", "not a zip archive"},
      {"no archive", std::string(4096, 'x'), "not a zip archive"},
      {"cut before its end record", good.substr(0, end), "not a zip archive"},
      {"a directory beyond the end", changed(end + 16, std::string("\xff\xff\x00\x00", 4)),
       "the central directory lies outside the archive"},
      {"another name in the local header", changed(30, "b"), "entry 'a.png' does not match its local header"},
      {"encrypted", changed(central + 8, std::string("\x01", 1)), "entry 'a.png' is encrypted"},
      {"another method", changed(central + 10, std::string("\x0c", 1)),
       "entry 'a.png' uses compression method 12"},
      {"a changed byte", changed(good.find("stored contents"), "S"), "CRC error"},
  };
  for (const auto& c : cases) {
    // Opening and reading share one call, because some damage is noticed on opening and some, like
    // the changed byte, only when the contents are unpacked and checked.
    std::string error = ErrorOf([&] {
      ZipReader zip(Span(c.bytes));
      Text(zip, "a.png");
    });
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
}  // namespace keelson::assets
