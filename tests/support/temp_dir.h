/*
 * Creates a randomly named folder on construction and deletes it on destruction, so its paths are
 * good only during the object's life.
 */
#pragma once
// A temporary folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <random>
#include <string>

namespace keelson::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("keelson-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    // Owner rights come back first, since a test may have made the folder unwritable. Errors go to
    // a code, as a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same folder twice.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace keelson::testing
