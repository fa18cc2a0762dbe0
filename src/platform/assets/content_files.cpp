/*
 * Stores files so that a failed step ends in a ContentError naming the file, and reads them back
 * whole. A file written piece by piece is synced, renamed over its target, and then its folder is
 * synced, in that order; bytes already in memory go through the engine's atomic write instead.
 * Both sync steps share one helper that returns an errno value rather than throwing, so the caller
 * can clean up first.
 */
#include "platform/assets/content_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/assets/content_error.h"
#include "platform/engine/atomic_file.h"
#include "platform/engine/regular_file.h"

namespace keelson::assets {
namespace {

// Flushes the file or folder to disk; the error, or 0.
int SyncPath(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  // errno is saved before close, which may overwrite it.
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

void CommitFile(const std::filesystem::path& finished, const std::filesystem::path& target) {
  // A file counts as stored only once it and its name are on disk.
  std::error_code error;
  if (int synced = SyncPath(finished, O_RDONLY)) {
    std::filesystem::remove(finished, error);
    throw ContentError("cannot store " + target.string() +
                       ": flushing it to disk failed: " + std::generic_category().message(synced));
  }
  std::filesystem::rename(finished, target, error);
  if (error) {
    // The message is copied first because the remove below reuses `error` and would overwrite the
    // rename's reason.
    std::string message = error.message();
    std::filesystem::remove(finished, error);
    throw ContentError("cannot store " + target.string() + ": " + message);
  }
  // Syncing the file does not cover its directory entry; without this step a crash could lose the
  // new name.
  if (int synced = SyncPath(target.parent_path(), O_RDONLY | O_DIRECTORY)) {
    std::filesystem::remove(target, error);
    throw ContentError("cannot store " + target.string() +
                       ": flushing its folder to disk failed: " + std::generic_category().message(synced));
  }
}

void StoreFile(const std::filesystem::path& target, std::string_view bytes) {
  try {
    engine::WriteFileAtomically(target, bytes);
  } catch (const std::filesystem::filesystem_error& e) {
    throw ContentError("cannot store " + target.string() + ": " + e.code().message());
  }
}

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::string problem;
  const int fd = engine::OpenRegularFile(file, problem);
  if (fd < 0) throw ContentError("cannot read " + file.string() + ": " + problem);
  // Read into a string of the file's size: a stream buffer and its copy would hold the text twice.
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0;
  std::string text(ok ? static_cast<size_t>(status.st_size) : 0, '\0');
  size_t held = 0;
  // An empty file skips the loop and gives an empty string. A read of 0 before the expected size
  // means the file shrank, and counts as failure; bytes appended after fstat are not read.
  while (ok && held < text.size()) {
    const ssize_t n = ::read(fd, text.data() + held, text.size() - held);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) held += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) throw ContentError("cannot read " + file.string());
  return text;
}

}  // namespace keelson::assets
