#include "platform/assets/bundle.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

// 1 January 2000, 00:00, in the archive's DOS date and time fields.
constexpr zip_uint16_t kFixedDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kFixedDosTime = 0;

// Archives far larger than any asset are refused before anything is allocated for them.
constexpr zip_uint64_t kMaxEntrySize = zip_uint64_t{1} << 31;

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

BundleReader::BundleReader(const std::filesystem::path& file)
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
  if (source) archive_->zip = zip_open_from_source(source, ZIP_RDONLY, &zerror);
  if (!archive_->zip) {
    if (source) zip_source_free(source);
    std::string message = zip_error_strerror(&zerror);
    zip_error_fini(&zerror);
    throw ContentError("cannot open bundle " + file.string() + ": " + message);
  }
  zip_error_fini(&zerror);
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
  std::lock_guard lock(mutex_);
  std::string name(entryName);
  zip_stat_t stat;
  zip_int64_t index = zip_name_locate(archive_->zip, name.c_str(), ZIP_FL_ENC_GUESS);
  if (index < 0 || zip_stat_index(archive_->zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    throw ContentError("bundle " + file_.string() + " has no entry '" + name + "'");
  if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxEntrySize)
    throw ContentError("entry '" + name + "' of bundle " + file_.string() + " has an unusable size");
  zip_file_t* entry = zip_fopen_index(archive_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!entry)
    throw ContentError("cannot open entry '" + name + "' of " + file_.string() + ": " +
                       ArchiveError(archive_->zip));
  std::vector<uint8_t> bytes(stat.size);
  zip_int64_t read = bytes.empty() ? 0 : zip_fread(entry, bytes.data(), bytes.size());
  std::string message = read < 0 ? zip_file_strerror(entry) : "";
  zip_fclose(entry);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
    throw ContentError("cannot read entry '" + name + "' of " + file_.string() +
                       (message.empty() ? "" : ": " + message));
  return bytes;
}

}  // namespace keelson::assets
