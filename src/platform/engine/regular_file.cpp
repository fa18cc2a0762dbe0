#include "platform/engine/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace keelson::engine {

int OpenRegularFile(const std::filesystem::path& path, std::string& problem) {
  // Non-blocking, so that opening a FIFO returns at once; the flag means nothing to a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    problem = std::strerror(errno);
  else if (S_ISDIR(status.st_mode))
    problem = "it is a folder";
  else if (!S_ISREG(status.st_mode))
    problem = "it is not a regular file";
  else
    return fd;
  ::close(fd);
  return -1;
}

}  // namespace keelson::engine
