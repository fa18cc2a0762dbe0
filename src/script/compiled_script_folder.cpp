#include "script/compiled_script_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <stdexcept>

#include "platform/assets/content_system.h"
#include "platform/assets/sha256.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"

using keelson::assets::Sha256;
using keelson::assets::Sha256Hex;
using keelson::engine::EngineLog;

namespace {

constexpr size_t kDigestLength = 64;              // hex digits
constexpr std::time_t kMarkEvery = 24 * 60 * 60;  // seconds

}  // namespace

std::filesystem::path CompiledScriptFolder::BesideContentCache() {
  std::filesystem::path cache;
  if (keelson::assets::ContentSystem::Exists())
    cache = keelson::assets::ContentSystem::Current().Settings().cacheFolder;
  // An empty setting is the content system's own default, "content" in the persistent data folder.
  if (cache.empty()) cache = keelson::engine::Application::PersistentDataPath() / "content";
  return cache.parent_path() / "compiled-scripts";
}

std::filesystem::path CompiledScriptFolder::FileOf(const keelson::js::CompiledKey& key) const {
  Sha256 digest;
  for (std::string_view part : {key.engine, key.file, key.source}) {
    digest.Update(std::to_string(part.size()) + ":");  // lengths first: no two keys read alike
    digest.Update(part);
  }
  return folder_ / (digest.FinishHex() + ".stencil");
}

std::optional<std::vector<uint8_t>> CompiledScriptFolder::Find(const keelson::js::CompiledKey& key) {
  // POSIX calls on one descriptor: a start reads hundreds of entries, and the mark needs its time.
  const std::filesystem::path file = FileOf(key);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::vector<uint8_t> contents;
  bool read = ::fstat(fd, &status) == 0;
  if (read) {
    contents.resize(static_cast<size_t>(status.st_size));
    for (size_t at = 0; read && at < contents.size();) {
      const ssize_t n = ::read(fd, contents.data() + at, contents.size() - at);
      read = n > 0;
      at += read ? static_cast<size_t>(n) : 0;
    }
  }
  // Marked as used once a day at most: the mark costs a write of the file's times.
  if (read && status.st_mtime < std::time(nullptr) - kMarkEvery) ::futimens(fd, nullptr);
  ::close(fd);
  if (!read) return std::nullopt;
  const bool whole = contents.size() >= kDigestLength &&
                     Sha256Hex(std::span(contents).subspan(kDigestLength)) ==
                         std::string_view(reinterpret_cast<const char*>(contents.data()), kDigestLength);
  if (!whole) {
    EngineLog::Warning("the compiled script " + file.string() + " of " + std::string(key.file) +
                       " is damaged; the module is compiled again");
    return std::nullopt;
  }
  contents.erase(contents.begin(), contents.begin() + kDigestLength);
  return contents;
}

void CompiledScriptFolder::RemoveUnused() {
  pruned_ = true;
  const auto cutoff = std::filesystem::file_time_type::clock::now() - kUnusedFor;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    std::error_code skip;
    if (entry.is_regular_file(skip) && entry.last_write_time(skip) < cutoff && !skip)
      std::filesystem::remove(entry.path(), skip);
  }
}

void CompiledScriptFolder::Store(const keelson::js::CompiledKey& key, std::span<const uint8_t> bytes) {
  if (!pruned_) RemoveUnused();
  const std::filesystem::path file = FileOf(key);
  std::string contents = Sha256Hex(bytes);
  contents.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  try {
    // A temporary renamed over the entry, but not flushed to disk as the engine's atomic write is: a
    // first start stores hundreds of entries, and one that a crash leaves cut short fails its digest.
    std::filesystem::create_directories(folder_);
    std::filesystem::path temporary = file;
    temporary += ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, file);
  } catch (const std::exception& e) {
    // Starts stay correct, only slower; one warning says why.
    if (!warnedUnwritable_)
      EngineLog::Warning(std::string("the compiled script cache cannot be written: ") + e.what());
    warnedUnwritable_ = true;
  }
}
