/*
 * Writes zip bundles with libzip and reads them back from a memory mapping. Opening maps the file,
 * parses the archive and then checks the declared sizes; a failure at any of these steps throws,
 * so a constructed reader has entries within the limits. ReadEntry, shared by Read and ReadText,
 * relies on that when it allocates a buffer from an entry's declared size. Runtime errors from the
 * zip reader are rethrown as ContentError with the bundle's name.
 */
#include "platform/assets/bundle.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/assets/content_error.h"
#include "platform/assets/printable.h"
#include "platform/assets/zip_reader.h"

namespace keelson::assets {
namespace {

// 1 January 2000, 00:00, in the archive's DOS date and time fields.
constexpr zip_uint16_t kFixedDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kFixedDosTime = 0;

std::string ArchiveError(zip_t* archive) { return zip_strerror(archive); }

// True for content that is compressed already. WriteBundle stores it as it is, since deflating PNG
// data again gains next to nothing.
bool IsCompressed(std::string_view entryName) {
  return entryName.ends_with(".png") || entryName.ends_with(".PNG");
}

}  // namespace

struct BundleReader::Archive {
  // MAP_FAILED, not null, marks "nothing mapped": it is what mmap returns on failure, so one test
  // covers both a failed mapping and none.
  void* mapped = MAP_FAILED;
  size_t size = 0;
  std::optional<ZipReader> zip;
  ~Archive() {
    if (mapped != MAP_FAILED) ::munmap(mapped, size);
  }
};

void WriteBundle(const std::filesystem::path& target, const std::vector<BundleFile>& files) {
  int error = 0;
  zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_error_t zerror;
    zip_error_init_with_code(&zerror, error);
    // There is no archive to ask for its message here, so the bare code is turned into text
    // through a temporary zip_error_t.
    std::string message = zip_error_strerror(&zerror);
    zip_error_fini(&zerror);
    throw ContentError("cannot create bundle " + target.string() + ": " + message);
  }
  for (const auto& file : files) {
    zip_source_t* source = zip_source_file(archive, file.source.c_str(), 0, -1);
    // Once added, the source belongs to the archive; when adding fails it is still this function's
    // to free. A repeated entry name fails here, because ZIP_FL_OVERWRITE is not passed.
    zip_int64_t index = source ? zip_file_add(archive, file.entryName.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      std::string message = ArchiveError(archive);
      zip_discard(archive);
      throw ContentError("cannot add " + file.source.string() + " to bundle " + target.string() + ": " +
                         message);
    }
    auto i = static_cast<zip_uint64_t>(index);
    // The date packs years since 1980, month and day: 20 << 9 | 1 << 5 | 1 = 10273.
    zip_file_set_dostime(archive, i, kFixedDosTime, kFixedDosDate, 0);
    zip_set_file_compression(archive, i, IsCompressed(file.entryName) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
  }
  // libzip writes the archive here, so trouble reading a source may show up only now. A failed
  // close leaves the archive open, hence the discard.
  if (zip_close(archive) != 0) {
    std::string message = ArchiveError(archive);
    zip_discard(archive);
    throw ContentError("cannot write bundle " + target.string() + ": " + message);
  }
}

BundleReader::BundleReader(const std::filesystem::path& file, const ContentLimits& limits)
    : file_(file), archive_(std::make_unique<Archive>()) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    if (fd >= 0) ::close(fd);
    throw ContentError("cannot open bundle " + file.string() + ": " + std::strerror(errno));
  }
  archive_->size = static_cast<size_t>(info.st_size);
  // mmap refuses a length of zero, so an empty file stays unmapped and is reported below together
  // with a failed mapping. The mapping outlives the descriptor, which is closed straight after.
  if (archive_->size > 0) archive_->mapped = ::mmap(nullptr, archive_->size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (archive_->mapped == MAP_FAILED)
    throw ContentError("cannot open bundle " + file.string() + ": it is empty or unreadable");

  try {
    archive_->zip.emplace(Bytes());
  } catch (const std::runtime_error& e) {
    throw ContentError("cannot open bundle " + file.string() + ": " + e.what());
  }
  CheckDeclaredSizes(limits);
}

void BundleReader::CheckDeclaredSizes(const ContentLimits& limits) {
  // The division keeps the product from overflowing: the ratio is applied only where size times
  // ratio stays within maxBundleBytes. With a maximum of 1000, a ratio of 100 and a slack of 50,
  // an archive of 5 bytes may declare 550 bytes, while one of 20 bytes is past 1000 / 100 and gets
  // the plain maximum of 1000.
  uint64_t allowed = limits.maxBundleBytes;
  if (limits.maxInflationRatio == 0 || archive_->size <= limits.maxBundleBytes / limits.maxInflationRatio)
    allowed = std::min(allowed, archive_->size * limits.maxInflationRatio + limits.inflationSlackBytes);
  uint64_t total = 0;
  for (const ZipEntry& entry : archive_->zip->Entries()) {
    if (entry.size > limits.maxEntryBytes)
      throw ContentError("entry '" + Printable(entry.name) + "' of bundle " + file_.string() + " declares " +
                         std::to_string(entry.size) + " bytes, more than the " +
                         std::to_string(limits.maxEntryBytes) + " allowed for one entry");
    total += entry.size;  // checked as it grows, each part bounded: it cannot overflow
    if (total > allowed)
      throw ContentError("bundle " + file_.string() + " declares more than " + std::to_string(allowed) +
                         " bytes of content, the most a bundle of " + std::to_string(archive_->size) +
                         " bytes may inflate to");
  }
}

// The view points into the mapping and must not be used after the reader is gone.
std::span<const uint8_t> BundleReader::Bytes() const {
  return {static_cast<const uint8_t*>(archive_->mapped), archive_->size};
}

// Defined here, where Archive is complete, because unique_ptr needs the whole type to delete it.
BundleReader::~BundleReader() = default;

bool BundleReader::Contains(std::string_view entryName) const { return archive_->zip->Find(entryName); }

std::vector<uint8_t> BundleReader::Read(std::string_view entryName) const {
  return ReadEntry<std::vector<uint8_t>>(entryName);
}

std::string BundleReader::ReadText(std::string_view entryName) const {
  return ReadEntry<std::string>(entryName);
}

template <class Bytes>
Bytes BundleReader::ReadEntry(std::string_view entryName) const {
  const ZipEntry* entry = archive_->zip->Find(entryName);
  if (!entry) throw ContentError("bundle " + file_.string() + " has no entry '" + Printable(entryName) + "'");
  auto where = [&] { return "entry '" + Printable(entryName) + "' of bundle " + file_.string(); };
  // The declared size passed the limits when the archive was opened; the data is held to it. Room for
  // one byte more than declared is given, so that data that goes on is seen.
  Bytes bytes(entry->size + 1, 0);
  size_t read = 0;
  try {
    read = archive_->zip->Read(*entry, {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()});
  } catch (const std::runtime_error& e) {
    throw ContentError("cannot read " + where() + ": " + e.what());
  }
  // For an entry that declares 10 bytes the buffer holds 11: reading 11 means the data goes on too
  // long, 7 means it ended early, and exactly 10 passes, after which the resize drops the spare
  // byte.
  if (read > entry->size)
    throw ContentError(where() + " inflates to more than the " + std::to_string(entry->size) +
                       " bytes it declares");
  if (read != entry->size) throw ContentError("cannot read " + where());
  bytes.resize(read);
  return bytes;
}

}  // namespace keelson::assets
