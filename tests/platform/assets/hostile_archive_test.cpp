// Bundles made to hurt: entries that declare gigabytes, many entries that together would, sizes that
// lie, and files that are no archive at all. Each is refused with one clear error, at a bounded cost in
// memory; what is within the limits is read holding its bytes once.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/peak_memory.h"
#include "fixtures/test_files.h"
#include "platform/assets/bundle.h"
#include "platform/assets/content_cache.h"
#include "platform/assets/content_error.h"
#include "platform/assets/sha256.h"
#include "support/temp_dir.h"

namespace keelson::assets {
namespace {

namespace fs = std::filesystem;

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

struct RawEntry {
  std::string name;
  uint32_t declaredSize;
};

// A zip archive written byte by byte, whose entries declare any size: each holds an empty deflate
// stream (2 bytes) that claims to inflate to `declaredSize`.
std::string LyingZip(const std::vector<RawEntry>& entries) {
  const std::string kEmptyDeflate("\x03\x00", 2);
  std::string local, central;
  for (const auto& entry : entries) {
    uint32_t offset = static_cast<uint32_t>(local.size());
    auto header = [&](std::string& out, bool isCentral) {
      Put32(out, isCentral ? 0x02014b50 : 0x04034b50);
      if (isCentral) Put16(out, 20);  // made by
      Put16(out, 20);                 // needed to extract
      Put16(out, 0);                  // flags
      Put16(out, 8);                  // deflate
      Put32(out, 0);                  // time and date
      Put32(out, 0);                  // CRC-32: never reached
      Put32(out, static_cast<uint32_t>(kEmptyDeflate.size()));
      Put32(out, entry.declaredSize);
      Put16(out, static_cast<uint32_t>(entry.name.size()));
      Put16(out, 0);  // extra
      if (isCentral) {
        Put16(out, 0);  // comment
        Put16(out, 0);  // disk
        Put16(out, 0);  // internal attributes
        Put32(out, 0);  // external attributes
        Put32(out, offset);
      }
      out += entry.name;
    };
    header(local, false);
    local += kEmptyDeflate;
    header(central, true);
  }
  std::string zip = local + central;
  Put32(zip, 0x06054b50);
  Put32(zip, 0);
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put32(zip, static_cast<uint32_t>(central.size()));
  Put32(zip, static_cast<uint32_t>(local.size()));
  Put16(zip, 0);
  return zip;
}

// A real bundle of one entry of `size` copies of `fill`.
fs::path FilledBundle(const fs::path& folder, const std::string& name, size_t size, char fill) {
  fs::path source = testing::WriteTestFile(folder / (name + ".src"), std::string(size, fill));
  fs::path bundle = folder / (name + ".zip");
  WriteBundle(bundle, {{name, source}});
  fs::remove(source);
  return bundle;
}

// Sets the uncompressed size that the entry at the start of the archive declares, in both its headers.
void DeclareSize(const fs::path& bundle, uint32_t size) {
  std::string bytes = testing::ReadTestFile(bundle);
  std::string le;
  Put32(le, size);
  bytes.replace(22, 4, le);
  size_t central = bytes.find("PK\x01\x02");
  bytes.replace(central + 24, 4, le);
  testing::WriteTestFile(bundle, bytes);
}

std::string ErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ContentError& e) {
    return e.what();
  }
  return "(accepted)";
}

class HostileArchive : public ::testing::Test {
 protected:
  testing::TempDir temp;
};

TEST_F(HostileArchive, DeclaredSizesPastTheLimitsAreRefusedWhenTheBundleIsOpened) {
  struct Case {
    const char* what;
    std::vector<RawEntry> entries;
    std::string error;
  };
  std::vector<RawEntry> many;
  for (int i = 0; i < 320; ++i) many.push_back({"part" + std::to_string(i), 200u << 20});
  const Case cases[] = {
      {"one entry of 2^31 - 1 bytes",
       {{"big.bin", 0x7fffffff}},
       "entry 'big.bin' of bundle B declares 2147483647 bytes, more than the 268435456 allowed for one "
       "entry"},
      {"320 entries of 200 MiB", many, "bundle B declares more than "},
      {"a name with a line break",
       {{"a\nb", 0x7fffffff}},
       "entry 'a\\x0ab' of bundle B declares 2147483647 bytes"},
  };
  for (const auto& c : cases) {
    fs::path file = testing::WriteTestFile(temp / "lying.zip", LyingZip(c.entries));
    testing::ResetPeakMemory();
    uint64_t before = testing::PeakMemory().value_or(0);
    std::string error = ErrorOf([&] { BundleReader reader(file); });
    std::string expected = c.error;
    expected.replace(expected.find(" B") + 1, 1, file.string());
    EXPECT_EQ(error.substr(0, expected.size()), expected) << c.what << ": " << error;
    EXPECT_LT(testing::PeakMemory().value_or(0) - before, uint64_t{8} << 20) << c.what;
  }
}

TEST_F(HostileArchive, ABombWithinTheEntryLimitStillMeetsTheBundleLimit) {
  // 64 MiB of zeros packs into a bundle of about 64 KiB: 200 times that and 16 MiB is far less.
  fs::path bomb = FilledBundle(temp.Path(), "zeros.bin", size_t{64} << 20, '\0');
  testing::ResetPeakMemory();
  uint64_t before = testing::PeakMemory().value_or(0);
  std::string error = ErrorOf([&] { BundleReader reader(bomb); });
  EXPECT_NE(error.find("bundle " + bomb.string() + " declares more than"), std::string::npos) << error;
  EXPECT_LT(testing::PeakMemory().value_or(0) - before, uint64_t{8} << 20);
}

TEST_F(HostileArchive, AnEntryThatInflatesPastItsDeclaredSizeStopsThere) {
  fs::path bundle = FilledBundle(temp.Path(), "liar.txt", size_t{32} << 20, 'a');
  DeclareSize(bundle, 1000);
  BundleReader reader(bundle);
  testing::ResetPeakMemory();
  uint64_t before = testing::PeakMemory().value_or(0);
  std::string error = ErrorOf([&] { reader.ReadText("liar.txt"); });
  EXPECT_NE(error.find("entry 'liar.txt' of bundle " + bundle.string()), std::string::npos) << error;
  EXPECT_LT(testing::PeakMemory().value_or(0) - before, uint64_t{8} << 20);
}

TEST_F(HostileArchive, TextWithinTheLimitsIsHeldOnceWhileItIsRead) {
  ContentLimits roomy;
  roomy.maxInflationRatio = 100'000;
  fs::path bundle = FilledBundle(temp.Path(), "module.js", size_t{32} << 20, 'a');
  BundleReader reader(bundle, roomy);
  if (!testing::ResetPeakMemory()) GTEST_SKIP() << "the kernel does not let the peak memory be reset";
  uint64_t before = testing::PeakMemory().value();
  std::string text = reader.ReadText("module.js");
  EXPECT_EQ(text.size(), size_t{32} << 20);
  EXPECT_LT(testing::PeakMemory().value() - before, uint64_t{40} << 20);  // once, not twice
}

TEST_F(HostileArchive, AFileThatIsNoArchiveNeverEntersTheCache) {
  ContentCache cache(temp / "cache");
  std::string garbage(4096, 'x');
  BundleInfo bundle{"fake.zip", garbage.size(), Sha256Hex(garbage)};
  testing::WriteTestFile(cache.PartialPath(bundle), garbage);
  std::string error = ErrorOf([&] { cache.AdmitBundle(bundle, bundle.sha256); });
  EXPECT_EQ(error.rfind("bundle fake.zip is refused and the download was discarded: cannot open bundle ", 0),
            0u)
      << error;
  EXPECT_FALSE(cache.HasBundle(bundle));
  EXPECT_FALSE(fs::exists(cache.PartialPath(bundle)));
}

}  // namespace
}  // namespace keelson::assets
