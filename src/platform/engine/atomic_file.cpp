/*
 * Readers of the target see either the old contents or the complete new ones, because the data
 * goes to another file that takes over the name last.
 */
#include "platform/engine/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace keelson::engine {

namespace {
[[noreturn]] void Fail(const char* what, const std::filesystem::path& path) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}
}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view contents) {
  // The same folder keeps the rename within one filesystem; the process id keeps two processes off
  // each other's temporary.
  const auto temp = path.string() + ".tmp-" + std::to_string(getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create", temp);
  size_t written = 0;
  // One write may take only part of the data, so the loop resumes after the bytes accepted.
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(temp.c_str());
      Fail("cannot write", temp);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(temp.c_str());
    Fail("cannot flush", temp);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    Fail("cannot replace", path);
  }
}

}  // namespace keelson::engine
