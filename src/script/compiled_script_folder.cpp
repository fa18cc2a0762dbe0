#include "script/compiled_script_folder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "platform/assets/content_system.h"
#include "platform/assets/sha256.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/message_name.h"

using keelson::assets::HmacSha256;
using keelson::assets::Sha256Hex;
using keelson::engine::EngineLog;
using keelson::engine::MessageName;
using keelson::js::CompiledKey;

namespace {

constexpr std::string_view kFormat = "keelson compiled script 2\n";
constexpr size_t kMacLength = 32;
constexpr std::time_t kMarkEvery = 24 * 60 * 60;  // seconds

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Lengths first: no two keys read alike.
void AppendField(std::string& out, std::string_view field) {
  out.append(std::to_string(field.size())).append(":").append(field);
}

// What an entry for `key` opens with; `sourceHex` is the SHA-256 of key.source.
std::string HeaderOf(const CompiledKey& key, const std::string& sourceHex) {
  std::string header(kFormat);
  AppendField(header, key.engine);
  AppendField(header, key.file);
  AppendField(header, sourceHex);
  return header;
}

std::optional<std::vector<uint8_t>> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return contents;
}

}  // namespace

CompiledScriptFolder::CompiledScriptFolder(std::filesystem::path folder, uint64_t maxBytes)
    : folder_(std::move(folder)), secretFile_(folder_.string() + ".key"), maxBytes_(maxBytes) {}

std::filesystem::path CompiledScriptFolder::BesideContentCache() {
  std::filesystem::path cache;
  if (keelson::assets::ContentSystem::Exists())
    cache = keelson::assets::ContentSystem::Current().Settings().cacheFolder;
  // An empty setting is the content system's own default, "content" in the persistent data folder.
  if (cache.empty()) cache = keelson::engine::Application::PersistentDataPath() / "content";
  return cache.parent_path() / "compiled-scripts";
}

void CompiledScriptFolder::WarnUnwritable(const std::string& why) {
  // Starts stay correct, only slower; one warning says why.
  if (!warnedUnwritable_) EngineLog::Warning("the compiled script cache cannot be written: " + why);
  warnedUnwritable_ = true;
}

const CompiledScriptFolder::Secret* CompiledScriptFolder::SigningSecret() {
  if (secretTried_) return secret_ ? &*secret_ : nullptr;
  secretTried_ = true;
  auto read = [&] {
    const std::optional<std::vector<uint8_t>> bytes = ReadWhole(secretFile_);
    if (bytes && bytes->size() == Secret().size())
      std::copy(bytes->begin(), bytes->end(), secret_.emplace().begin());
  };
  read();
  if (secret_) return &*secret_;
  // Made whole in a temporary file, then linked in place: a host starting beside this one reads
  // either no secret or all of it, and the first to link it wins.
  Secret made{};
  std::error_code ec;
  std::filesystem::create_directories(secretFile_.parent_path(), ec);
  std::string temporary = secretFile_.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // readable by the user alone
  const bool written = fd >= 0 &&
                       ::getrandom(made.data(), made.size(), 0) == static_cast<ssize_t>(made.size()) &&
                       ::write(fd, made.data(), made.size()) == static_cast<ssize_t>(made.size());
  if (fd >= 0) ::close(fd);
  if (written && ::link(temporary.c_str(), secretFile_.c_str()) == 0) {
    secret_ = made;
  } else if (written && errno == EEXIST) {
    read();  // another host's; or a damaged one, replaced (its entries then fail their HMAC)
    if (!secret_ && ::rename(temporary.c_str(), secretFile_.c_str()) == 0) secret_ = made;
  }
  if (fd >= 0) ::unlink(temporary.c_str());
  if (!secret_) WarnUnwritable("its key " + secretFile_.string() + " cannot be made");
  return secret_ ? &*secret_ : nullptr;
}

std::optional<std::vector<uint8_t>> CompiledScriptFolder::Find(const CompiledKey& key) {
  const Secret* secret = SigningSecret();
  if (!secret) return std::nullopt;
  const std::string header = HeaderOf(key, Sha256Hex(key.source));
  const std::filesystem::path file = folder_ / (Sha256Hex(header) + ".stencil");
  // POSIX calls on one descriptor: a start reads hundreds of entries, and the mark needs its time.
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

  const std::string warning = "the compiled script " + file.string() + " of " + MessageName(key.file);
  const auto signedPart = std::span(contents).first(contents.size() - std::min(contents.size(), kMacLength));
  const bool whole =
      contents.size() >= header.size() + kMacLength &&
      std::ranges::equal(HmacSha256(*secret, signedPart), std::span(contents).last(kMacLength));
  if (!whole) {
    EngineLog::Warning(warning + " is damaged or was not written by this host; the module is compiled again");
    return std::nullopt;
  }
  if (!std::equal(header.begin(), header.end(), contents.begin())) {
    EngineLog::Warning(warning + " was made from another module or source; the module is compiled again");
    return std::nullopt;
  }
  usedThisRun_[file] = Time::clock::now();
  if (index_)
    if (auto held = index_->find(file); held != index_->end()) held->second.used = Time::clock::now();
  contents.resize(contents.size() - kMacLength);
  contents.erase(contents.begin(), contents.begin() + static_cast<ptrdiff_t>(header.size()));
  return contents;
}

void CompiledScriptFolder::IndexFolder() {
  index_.emplace();
  indexedBytes_ = 0;
  const Time cutoff = Time::clock::now() - kUnusedFor;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    std::error_code skip;
    if (!entry.is_regular_file(skip) || skip) continue;
    const Time written = entry.last_write_time(skip);
    const uintmax_t bytes = entry.file_size(skip);
    if (skip) continue;
    const auto used = usedThisRun_.find(entry.path());
    if (used == usedThisRun_.end() && written < cutoff) {
      std::filesystem::remove(entry.path(), skip);
      continue;
    }
    (*index_)[entry.path()] = {bytes, used == usedThisRun_.end() ? written : used->second};
    indexedBytes_ += bytes;
  }
}

void CompiledScriptFolder::KeepWithinCap(const std::filesystem::path& stored) {
  if (indexedBytes_ <= maxBytes_) return;
  std::vector<std::pair<Time, std::filesystem::path>> byUse;
  for (const auto& [path, held] : *index_)
    if (path != stored) byUse.emplace_back(held.used, path);
  std::sort(byUse.begin(), byUse.end());
  for (const auto& [used, path] : byUse) {
    if (indexedBytes_ <= maxBytes_) break;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) continue;
    indexedBytes_ -= (*index_)[path].bytes;
    index_->erase(path);
  }
}

void CompiledScriptFolder::Store(const CompiledKey& key, std::span<const uint8_t> bytes) {
  const Secret* secret = SigningSecret();
  if (!secret) return;
  std::string contents = HeaderOf(key, Sha256Hex(key.source));
  const std::filesystem::path file = folder_ / (Sha256Hex(contents) + ".stencil");
  contents.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto mac = HmacSha256(*secret, Bytes(contents));
  contents.append(reinterpret_cast<const char*>(mac.data()), mac.size());
  if (contents.size() > maxBytes_) return;  // it would push out everything else and itself
  if (!index_) IndexFolder();
  try {
    // A temporary renamed over the entry, but not flushed to disk as the engine's atomic write is: a
    // first start stores hundreds of entries, and one that a crash leaves cut short fails its HMAC.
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
    WarnUnwritable(e.what());
    return;
  }
  usedThisRun_[file] = Time::clock::now();
  Held& held = (*index_)[file];
  indexedBytes_ += contents.size() - std::exchange(held.bytes, contents.size());
  held.used = Time::clock::now();
  KeepWithinCap(file);
}
