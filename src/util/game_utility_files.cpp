/*
 * Lists, reads, writes, deletes and moves files for GameUtility on top of std::filesystem.
 * Listings come from ListTree and are then filtered; reads and writes pass through ReadFile and
 * WriteFile, which turn exceptions into std::nullopt or false; folder deletes end in DeleteTree.
 * The Safe deletes and moves have try blocks of their own, while the listings, the folder-creating
 * calls and DeleteDirectory let exceptions reach the caller. No state is kept between calls, so
 * each answer depends on the disk as it is at that moment.
 */
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "util/game_utility.h"
#include "util/text_encoding.h"

namespace fs = std::filesystem;

namespace {

// What "read-only" means here: the owner may not write. Best effort: when the flag cannot be cleared
// the operation that follows reports the real failure (and a read does not need the flag cleared).
void ClearReadOnly(const fs::path& path) noexcept {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status) || fs::is_symlink(status)) return;  // a link's target is not ours to change
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
}

// A file in the sense of the deletes and moves: anything there but a folder.
bool FileExists(const fs::path& path) {
  std::error_code ec;
  // status follows links, so a link to a folder counts as a folder here; a status that cannot be
  // read counts as absent.
  const fs::file_status status = fs::status(path, ec);
  return fs::exists(status) && !fs::is_directory(status);
}

// Both names reach the same file: deleting the destination first would delete the source.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // With the error_code overload a destination that does not exist yet gives false instead of an
  // exception, which lets the caller go on.
  return fs::equivalent(a, b, ec);
}

struct Listing {
  std::vector<std::string> files;
  std::vector<std::string> dirs;
};

// Walks the tree with a queue instead of recursion: folders found at one level wait at the back
// until that level is done. An unreadable or missing folder throws out of directory_iterator and
// no partial listing is returned.
Listing ListTree(const fs::path& root) {
  Listing listing;
  std::deque<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path dir = std::move(pending.front());
    pending.pop_front();
    // The whole folder is read before anything is handled, because directory_iterator gives
    // entries in no specified order and they must be sorted by name.
    std::vector<fs::directory_entry> entries{fs::directory_iterator(dir), fs::directory_iterator()};
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& entry : entries) {
      if (entry.is_directory()) {
        listing.dirs.push_back(entry.path().string());
        // is_directory follows links, so a linked folder gets this far; queueing it could loop
        // forever on a link that points to one of its own parents.
        if (!entry.is_symlink()) pending.push_back(entry.path());
      } else {
        listing.files.push_back(entry.path().string());
      }
    }
  }
  return listing;
}

// '*' matches any run of characters, '?' one character (one UTF-8 sequence).
bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  // Steps over a whole UTF-8 sequence by skipping continuation bytes (10xxxxxx), so one '?' takes
  // both bytes of "é".
  const auto nextChar = [&](size_t i) {
    ++i;
    while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) ++i;
    return i;
  };
  size_t n = 0, p = 0;
  // Remembering the latest '*' is enough: starP is its place in the pattern, starN the end of the
  // text it covers so far. For "*.png" against "a.b.png" the star first covers nothing, then "a";
  // ".b" fails against ".p", so it grows until it covers "a.b" and the rest matches.
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = nextChar(n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // Mismatch after a star: let the star take one more character and retry the pattern from
      // just behind it.
      p = starP + 1;
      n = starN = nextChar(starN);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so only trailing stars may be left: "ab*" matches "ab", "ab?" does not.
  return p == pattern.size();
}

bool WriteFile(const std::string& outFile, std::string_view bytes) noexcept {
  if (outFile.empty()) return false;
  try {
    GameUtility::CheckFileAndCreateDirWhenNeeded(outFile);
    // Must come before the open, which would fail on a read-only file; for a file that does not
    // exist yet it does nothing.
    ClearReadOnly(outFile);
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show up only here; the state is therefore
    // tested after close, not after write.
    out.close();
    return !out.fail();
  } catch (...) {
    return false;
  }
}

std::optional<std::string> ReadFile(const std::string& inFile) noexcept {
  if (inFile.empty()) return std::nullopt;
  try {
    // Regular files only: a device or a pipe could block or never end.
    std::error_code ec;
    if (!fs::is_regular_file(inFile, ec)) return std::nullopt;
    ClearReadOnly(inFile);
    std::ifstream in(inFile, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[64 * 1024];
    // The last, short read sets the fail state but still delivers bytes, hence the gcount test: a
    // 100000-byte file arrives as 65536 and then 34464 bytes, and the next read gives 0 and ends
    // the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
      bytes.append(buffer, static_cast<size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

// A break ends a line rather than starting one: "a\n" gives one line, "a\n\nb" gives "a", "" and
// "b", and empty text gives none.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Takes "\r\n" as one break; without this skip it would yield an extra empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Removes the contents first and the folder last, since fs::remove refuses a folder that is not
// empty. It throws at the first failure, and what was removed by then stays removed.
void DeleteTree(const fs::path& dir) {
  if (fs::is_symlink(dir)) {  // a linked folder: the link goes, its target stays
    fs::remove(dir);
    return;
  }
  ClearReadOnly(dir);  // its entries cannot be removed while the folder itself is read-only
  // Paths are collected before any delete, so the iterator is not running over a folder that is
  // changing. Links to folders go with the files and are removed as links.
  std::vector<fs::path> files, folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    (entry.is_directory() && !entry.is_symlink() ? folders : files).push_back(entry.path());
  for (const fs::path& file : files) {
    ClearReadOnly(file);
    fs::remove(file);
  }
  for (const fs::path& folder : folders) DeleteTree(folder);
  fs::remove(dir);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

std::optional<std::vector<std::string>> GameUtility::GetSpecifyFilesInFolder(
    const std::string& path, const std::optional<std::vector<std::string>>& extensions, bool exclude) {
  if (path.empty()) return std::nullopt;
  std::vector<std::string> files = ListTree(path).files;
  if (!extensions) return files;
  // Drops a file when listed equals exclude: with exclude false the unlisted ones go, with exclude
  // true the listed ones. Entries need the form GetFileExtension returns, lower case with the dot,
  // so ".png" works but "PNG" matches nothing. An empty list with exclude false leaves no files.
  std::erase_if(files, [&](const std::string& file) {
    const bool listed =
        std::find(extensions->begin(), extensions->end(), GetFileExtension(file)) != extensions->end();
    return listed == exclude;
  });
  return files;
}

std::optional<std::vector<std::string>> GameUtility::GetSpecifyFilesInFolder(const std::string& path,
                                                                             const std::string& pattern) {
  if (path.empty()) return std::nullopt;
  // "*.*" has always meant every file, names without a dot included.
  const std::string_view effective = pattern == "*.*" ? std::string_view("*") : std::string_view(pattern);
  std::vector<std::string> files = ListTree(path).files;
  // The pattern is tested against the file name alone, so folder names in the path play no part.
  std::erase_if(files, [&](const std::string& file) {
    return !MatchesWildcard(fs::path(file).filename().string(), effective);
  });
  return files;
}

std::optional<std::vector<std::string>> GameUtility::GetAllFilesInFolder(const std::string& path) {
  return GetSpecifyFilesInFolder(path, std::nullopt, false);
}

std::vector<std::string> GameUtility::GetAllDirsInFolder(const std::string& path) {
  return ListTree(path).dirs;
}

void GameUtility::CheckFileAndCreateDirWhenNeeded(const std::string& filePath) {
  if (filePath.empty()) return;
  // A bare name such as "a.txt" has an empty parent, and create_directories is not called for it.
  const fs::path folder = fs::path(filePath).parent_path();
  if (!folder.empty()) fs::create_directories(folder);
}

void GameUtility::CheckDirAndCreateWhenNeeded(const std::string& folderPath) {
  if (folderPath.empty() || IsFolder(folderPath)) return;
  fs::create_directories(folderPath);
}

void GameUtility::DeleteDirectory(const std::string& dirPath) { DeleteTree(dirPath); }

bool GameUtility::SafeWriteAllBytes(const std::string& outFile, const std::vector<uint8_t>& outBytes) {
  return WriteFile(outFile,
                   std::string_view(reinterpret_cast<const char*>(outBytes.data()), outBytes.size()));
}

bool GameUtility::SafeWriteAllLines(const std::string& outFile, const std::vector<std::string>& outLines) {
  std::string text;
  for (const std::string& line : outLines) {
    text += line;
    text += '\n';
  }
  return WriteFile(outFile, text);
}

bool GameUtility::SafeWriteAllText(const std::string& outFile, const std::string& text) {
  return WriteFile(outFile, text);
}

std::optional<std::vector<uint8_t>> GameUtility::SafeReadAllBytes(const std::string& inFile) {
  std::optional<std::string> bytes = ReadFile(inFile);
  if (!bytes) return std::nullopt;
  // The bytes are returned as stored, byte-order mark included; the two text reads below decode
  // them instead.
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

std::optional<std::vector<std::string>> GameUtility::SafeReadAllLines(const std::string& inFile) {
  std::optional<std::string> bytes = ReadFile(inFile);
  if (!bytes) return std::nullopt;
  return SplitLines(Keelson::Text::DecodeText(*bytes));
}

std::optional<std::string> GameUtility::SafeReadAllText(const std::string& inFile) {
  std::optional<std::string> bytes = ReadFile(inFile);
  if (!bytes) return std::nullopt;
  return Keelson::Text::DecodeText(*bytes);
}

// Empties a folder by deleting it and creating it anew, so a missing folder is created too. When
// folderPath is a link to a folder, the link is replaced by a real, empty folder and the target
// keeps its contents.
bool GameUtility::SafeClearDir(const std::string& folderPath) {
  if (folderPath.empty()) return true;
  try {
    if (IsFolder(folderPath)) DeleteTree(folderPath);
    fs::create_directories(folderPath);
    return IsFolder(folderPath);
  } catch (...) {
    return false;
  }
}

// The goal is that the folder is gone, so a missing one, or a path that is not a folder, counts as
// success with nothing touched.
bool GameUtility::SafeDeleteDir(const std::string& folderPath) {
  if (folderPath.empty()) return true;
  try {
    if (IsFolder(folderPath)) DeleteTree(folderPath);
    return true;
  } catch (...) {
    return false;
  }
}

bool GameUtility::SafeDeleteFile(const std::string& filePath) {
  if (filePath.empty()) return true;
  try {
    if (!FileExists(filePath)) return true;
    ClearReadOnly(filePath);
    fs::remove(filePath);
    return true;
  } catch (...) {
    return false;
  }
}

// A missing source counts as success here, unlike in SafeCopyFile. The folder of destFileName is
// not created, so it must exist already.
bool GameUtility::SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName) {
  if (sourceFileName.empty()) return false;
  try {
    if (!FileExists(sourceFileName)) return true;
    // Has to precede the delete below, which would otherwise remove the only copy.
    if (SameFile(sourceFileName, destFileName)) return true;
    SafeDeleteFile(destFileName);
    ClearReadOnly(sourceFileName);
    std::error_code ec;
    // The error_code form keeps the cross-device case apart from other failures, which end in
    // false.
    fs::rename(sourceFileName, destFileName, ec);
    if (ec == std::errc::cross_device_link) {  // another file system: copy, then drop the source
      // The source is removed only after the copy succeeded; a failing copy throws past the remove
      // and leaves it in place.
      fs::copy_file(sourceFileName, destFileName, fs::copy_options::overwrite_existing);
      fs::remove(sourceFileName);
    } else if (ec) {
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool GameUtility::SafeCopyFile(const std::string& fromFile, const std::string& toFile) {
  if (fromFile.empty()) return false;
  try {
    if (!FileExists(fromFile)) return false;
    if (SameFile(fromFile, toFile)) return true;
    CheckFileAndCreateDirWhenNeeded(toFile);
    // Deleting first gets rid of a read-only destination, and a link to a file is replaced itself
    // instead of having its target overwritten.
    SafeDeleteFile(toFile);
    fs::copy_file(fromFile, toFile, fs::copy_options::overwrite_existing);
    return true;
  } catch (...) {
    return false;
  }
}
