#pragma once
// Changes to the files under a folder, from inotify, read without blocking on the thread that asks:
// every subfolder is watched, and one made later from when it appears. Linux only, as the host is.
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

class FolderWatch {
 public:
  // Throws std::system_error naming the folder when it cannot be watched.
  explicit FolderWatch(std::filesystem::path root);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Paths relative to the root ('/'-separated) of the files written, created, moved or deleted
  // since the last call, each once, in the order first seen.
  std::vector<std::string> TakeChanges();

 private:
  void WatchTree(const std::filesystem::path& folder);

  std::filesystem::path root_;
  int fd_ = -1;
  std::unordered_map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
};
