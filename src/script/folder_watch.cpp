/*
 * Watches a folder tree through one inotify descriptor. An event names only a watch number and a
 * bare file name, so folders_ maps each number back to its folder. The constructor fills the map
 * through WatchTree; TakeChanges drains the queued events into relative paths and calls WatchTree
 * again for folders that appear.
 */
#include "script/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

FolderWatch::FolderWatch(std::filesystem::path root) : root_(std::move(root)) {
  // Non-blocking, or the read in TakeChanges would hang once the queue is empty.
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot watch " + root_.string());
  try {
    WatchTree(root_);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the descriptor is closed here.
    close(fd_);
    throw;
  }
}

FolderWatch::~FolderWatch() { close(fd_); }

void FolderWatch::WatchTree(const std::filesystem::path& folder) {
  // The watch is added before the folder is listed: a subfolder made in between then shows up in
  // the listing or as an event.
  const int wd = inotify_add_watch(fd_, folder.c_str(), kFileEvents | IN_ONLYDIR);
  if (wd < 0) throw std::system_error(errno, std::generic_category(), "cannot watch " + folder.string());
  folders_[wd] = folder;
  std::error_code ec;
  // Symbolic links are not followed, since one pointing to a parent folder would make the
  // recursion endless.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) WatchTree(entry.path());
}

std::vector<std::string> FolderWatch::TakeChanges() {
  std::vector<std::string> changes;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = read(fd_, buffer, sizeof buffer);
    if (length <= 0) break;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events vary in length, as len covers the padded name: a 16-byte header with len 16 moves
      // on by 32. Advancing here keeps every continue below correct.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_IGNORED) {  // the folder is gone, and its watch with it
        folders_.erase(event->wd);
        continue;
      }
      const auto folder = folders_.find(event->wd);
      if (folder == folders_.end() || event->len == 0) continue;
      // With root "/game", name "a.js" in folder "/game/ui" is reported as "ui/a.js".
      const std::filesystem::path path = folder->second / event->name;
      if (event->mask & IN_ISDIR) {
        // A folder made or moved in: its files are watched from now on, and count as changed.
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
          std::error_code ec;
          try {
            WatchTree(path);
          } catch (const std::system_error&) {
            continue;  // gone again already
          }
          // Files put in the folder before its watch existed raised no event, so they are listed
          // here.
          for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
            if (entry.is_regular_file(ec))
              changes.push_back(entry.path().lexically_relative(root_).generic_string());
        }
        continue;
      }
      changes.push_back(path.lexically_relative(root_).generic_string());
    }
  }
  // One new file can raise both a create and a close event; only its first mention is kept.
  std::vector<std::string> unique;
  for (std::string& change : changes)
    if (std::find(unique.begin(), unique.end(), change) == unique.end()) unique.push_back(std::move(change));
  return unique;
}
