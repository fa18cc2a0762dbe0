#include "platform/assets/bundle.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/assets/content_error.h"
#include "platform/assets/printable.h"

namespace keelson::assets {
namespace {

// 1 January 2000, 00:00, in the archive's DOS date and time fields.
constexpr zip_uint16_t kFixedDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kFixedDosTime = 0;

std::string ArchiveError(zip_t* archive) { return zip_strerror(archive); }

bool IsCompressed(std::string_view entryName) {
  return entryName.ends_with(".png") || entryName.ends_with(".PNG");
}

}  // namespace

struct BundleReader::Archive {
  zip_t* zip = nullptr;
  void* mapped = MAP_FAILED;
  size_t size = 0;
  ~Archive() {
    if (zip) zip_discard(zip);
    if (mapped != MAP_FAILED) ::munmap(mapped, size);
  }
};

void WriteBundle(const std::filesystem::path& target, const std::vector<BundleFile>& files) {
  int error = 0;
  zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_error_t zerror;
    zip_error_init_with_code(&zerror, error);
    std::string message = zip_error_strerror(&zerror);
    zip_error_fini(&zerror);
    throw ContentError("cannot create bundle " + target.string() + ": " + message);
  }
  for (const auto& file : files) {
    zip_source_t* source = zip_source_file(archive, file.source.c_str(), 0, -1);
    zip_int64_t index = source ? zip_file_add(archive, file.entryName.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      std::string message = ArchiveError(archive);
      zip_discard(archive);
      throw ContentError("cannot add " + file.source.string() + " to bundle " + target.string() + ": " +
                         message);
    }
    auto i = static_cast<zip_uint64_t>(index);
    zip_file_set_dostime(archive, i, kFixedDosTime, kFixedDosDate, 0);
    zip_set_file_compression(archive, i, IsCompressed(file.entryName) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
  }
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
  if (archive_->size > 0) archive_->mapped = ::mmap(nullptr, archive_->size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (archive_->mapped == MAP_FAILED)
    throw ContentError("cannot open bundle " + file.string() + ": it is empty or unreadable");

  zip_error_t zerror;
  zip_error_init(&zerror);
  zip_source_t* source = zip_source_buffer_create(archive_->mapped, archive_->size, 0, &zerror);
  if (source) archive_->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror);
  if (!archive_->zip) {
    if (source) zip_source_free(source);
    std::string message = zip_error_strerror(&zerror);
    zip_error_fini(&zerror);
    throw ContentError("cannot open bundle " + file.string() + ": " + message);
  }
  zip_error_fini(&zerror);
  CheckDeclaredSizes(limits);
}

void BundleReader::CheckDeclaredSizes(const ContentLimits& limits) {
  uint64_t allowed = limits.maxBundleBytes;
  if (limits.maxInflationRatio == 0 || archive_->size <= limits.maxBundleBytes / limits.maxInflationRatio)
    allowed = std::min(allowed, archive_->size * limits.maxInflationRatio + limits.inflationSlackBytes);
  uint64_t total = 0;
  zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive_->zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_NAME))
      throw ContentError("bundle " + file_.string() + " has an entry without a size");
    if (stat.size > limits.maxEntryBytes)
      throw ContentError("entry '" + Printable(stat.name) + "' of bundle " + file_.string() + " declares " +
                         std::to_string(stat.size) + " bytes, more than the " +
                         std::to_string(limits.maxEntryBytes) + " allowed for one entry");
    total += stat.size;  // checked as it grows, each part bounded: it cannot overflow
    if (total > allowed)
      throw ContentError("bundle " + file_.string() + " declares more than " + std::to_string(allowed) +
                         " bytes of content, the most a bundle of " + std::to_string(archive_->size) +
                         " bytes may inflate to");
  }
}

std::span<const uint8_t> BundleReader::Bytes() const {
  return {static_cast<const uint8_t*>(archive_->mapped), archive_->size};
}

BundleReader::~BundleReader() = default;

bool BundleReader::Contains(std::string_view entryName) {
  std::lock_guard lock(mutex_);
  return zip_name_locate(archive_->zip, std::string(entryName).c_str(), ZIP_FL_ENC_GUESS) >= 0;
}

std::vector<uint8_t> BundleReader::Read(std::string_view entryName) {
  return ReadEntry<std::vector<uint8_t>>(entryName);
}

std::string BundleReader::ReadText(std::string_view entryName) { return ReadEntry<std::string>(entryName); }

template <class Bytes>
Bytes BundleReader::ReadEntry(std::string_view entryName) {
  static constexpr size_t kChunk = size_t{1} << 20;
  std::lock_guard lock(mutex_);
  std::string name(entryName);
  zip_stat_t stat;
  zip_int64_t index = zip_name_locate(archive_->zip, name.c_str(), ZIP_FL_ENC_GUESS);
  if (index < 0 || zip_stat_index(archive_->zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    throw ContentError("bundle " + file_.string() + " has no entry '" + Printable(name) + "'");
  zip_file_t* entry = zip_fopen_index(archive_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!entry)
    throw ContentError("cannot open entry '" + Printable(name) + "' of " + file_.string() + ": " +
                       ArchiveError(archive_->zip));
  // The declared size passed the limits when the archive was opened; the data is held to it. One byte
  // more is asked for than declared, so that data that goes on is seen.
  Bytes bytes;
  bytes.reserve(stat.size + 1);
  std::string message;
  while (true) {
    size_t at = bytes.size();
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, stat.size + 1 - at));
    bytes.resize(at + want);
    zip_int64_t read = zip_fread(entry, bytes.data() + at, want);
    bytes.resize(at + static_cast<size_t>(std::max<zip_int64_t>(read, 0)));
    if (read < 0) message = zip_file_strerror(entry);
    if (read <= 0 || bytes.size() > stat.size) break;
  }
  zip_fclose(entry);
  std::string where = "entry '" + Printable(name) + "' of bundle " + file_.string();
  if (bytes.size() > stat.size)
    throw ContentError(where + " inflates to more than the " + std::to_string(stat.size) +
                       " bytes it declares");
  if (!message.empty() || bytes.size() != stat.size)
    throw ContentError("cannot read " + where + (message.empty() ? "" : ": " + message));
  return bytes;
}

}  // namespace keelson::assets
